// Key texts as the PC keyboard gives them: one character for a character key, NUL and the scan
// code for an extended key. Shared by every platform's key reading and by the tests.
#pragma once

#include <string>

namespace tapefront {

// The key text of an extended key.
inline std::string ExtendedKey(int scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

// A typed character the code page has no byte for. It arrives as an extended key that no PC key
// makes (scan code 0), so that the volume label box refuses it with the bell as it refuses F1.
inline const std::string kRefusedCharacterKey = ExtendedKey(0);

}  // namespace tapefront
