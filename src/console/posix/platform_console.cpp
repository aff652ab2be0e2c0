// On POSIX systems the console is the terminal.
#include "console/platform_console.h"

#include "console/active_console.h"
#include "console/posix/terminal_console.h"

namespace tapefront {

std::optional<std::string> OpenPlatformConsole() {
  static TerminalConsole console;
  // Active while it opens, so that a failure there is reported through it.
  UseConsole(&console);
  auto problem = console.Open();
  if (problem) UseConsole(nullptr);
  return problem;
}

}  // namespace tapefront
