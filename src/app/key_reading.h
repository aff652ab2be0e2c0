// Reading one key for a box.
#pragma once

#include <string>

namespace tapefront {

// Waits for a key. `KeyText` gets its text; `ScanCode` the code of its second character for an
// extended key (NUL then the scan code), else -1.
void ReadKey(std::string& KeyText, int& ScanCode);

inline bool IsShiftTab(const std::string& KeyText, int ScanCode) {
  return !KeyText.empty() && KeyText[0] == '\0' && ScanCode == 15;
}

inline constexpr int kUpScanCode = 72;
inline constexpr int kDownScanCode = 80;

}  // namespace tapefront
