// tapefront: takes the console over and runs the main procedure.
#include <cstdio>

#include "app/options.h"
#include "app/program.h"
#include "console/fatal.h"
#include "console/platform_console.h"

int main(int argc, char** argv) {
  tapefront::InstallOutOfMemoryReport();
  if (auto exit_code = tapefront::HandleArguments(argc, argv)) return *exit_code;
  if (auto problem = tapefront::OpenPlatformConsole()) {
    std::fprintf(stderr, "tapefront: %s\n", problem->c_str());
    return 1;
  }
  tapefront::RunProgram();
}
