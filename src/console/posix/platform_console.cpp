// On POSIX systems the console is the terminal.
#include "console/platform_console.h"

#include "console/posix/terminal_console.h"

namespace tapefront {

std::optional<std::string> OpenPlatformConsole() {
  static TerminalConsole console;
  return console.Open();
}

}  // namespace tapefront
