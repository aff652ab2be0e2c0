// Text at the Windows API: UTF-8 inside the program, UTF-16 at every call, and the system's own
// words for an error code.
#pragma once

#include <string>
#include <string_view>

namespace tapefront::tape::windows {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// "The device is not ready", without the period and line end FormatMessageW adds.
std::string SystemMessage(unsigned long error);

}  // namespace tapefront::tape::windows
