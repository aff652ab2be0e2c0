// On Windows the console is the Windows console.
#include "console/platform_console.h"

#include "console/active_console.h"
#include "console/windows/windows_console.h"

namespace tapefront {

std::optional<std::string> OpenPlatformConsole() {
  static WindowsConsole console;
  // Active while it opens, so that a failure there is reported through it.
  UseConsole(&console);
  auto problem = console.Open();
  if (problem) UseConsole(nullptr);
  return problem;
}

}  // namespace tapefront
