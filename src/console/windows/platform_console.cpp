// On Windows the console is the Windows console.
#include "console/platform_console.h"

#include "console/windows/windows_console.h"

namespace tapefront {

std::optional<std::string> OpenPlatformConsole() {
  static WindowsConsole console;
  return console.Open();
}

}  // namespace tapefront
