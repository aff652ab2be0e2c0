// On Windows the console is the Windows console.
#include "console/platform_console.h"

#include "console/active_console.h"
#include "console/windows/windows_console.h"

namespace tapefront {

std::optional<std::string> OpenPlatformConsole() {
  static WindowsConsole console;
  if (auto problem = console.Open()) return problem;
  UseConsole(&console);
  return std::nullopt;
}

}  // namespace tapefront
