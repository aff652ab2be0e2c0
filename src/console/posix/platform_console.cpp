// On POSIX systems the console is the terminal.
#include "console/platform_console.h"

#include "console/active_console.h"
#include "console/posix/terminal_console.h"

namespace tapefront {

std::optional<std::string> OpenPlatformConsole() {
  static TerminalConsole console;
  if (auto problem = console.Open()) return problem;
  UseConsole(&console);
  return std::nullopt;
}

}  // namespace tapefront
