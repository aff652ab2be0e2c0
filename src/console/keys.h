// Key texts as the PC keyboard gives them: one character for a character key, NUL and the scan
// code for an extended key. Shared by every platform's key reading and by the tests.
#pragma once

#include <string>

namespace tapefront {

// The key text of an extended key.
inline std::string ExtendedKey(int scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

}  // namespace tapefront
