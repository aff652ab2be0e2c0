// The console of the platform the program is built for: a terminal on POSIX systems, the
// Windows console on Windows.
#pragma once

#include <optional>
#include <string>

namespace tapefront {

// Takes the platform's console over and makes it the active console; on failure returns why it
// cannot be used.
std::optional<std::string> OpenPlatformConsole();

}  // namespace tapefront
