// tapefront: takes the terminal over and runs the main procedure.
#include <cstdio>

#include "app/program.h"
#include "console/fatal.h"
#include "console/terminal_console.h"

int main() {
  tapefront::InstallOutOfMemoryReport();
  static tapefront::TerminalConsole console;
  if (auto problem = console.Open()) {
    std::fprintf(stderr, "tapefront: %s\n", problem->c_str());
    return 1;
  }
  tapefront::RunProgram();
}
