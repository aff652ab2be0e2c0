// Reading one key for a box.
#pragma once

#include <string>

#include "console/keys.h"

namespace tapefront {

// Waits for a key. `KeyText` gets its text; `ScanCode` the code of its second character for an
// extended key (NUL then the scan code), else -1.
void ReadKey(std::string& KeyText, int& ScanCode);

inline bool IsShiftTab(const std::string& KeyText, int ScanCode) {
  return !KeyText.empty() && KeyText[0] == '\0' && ScanCode == scan::kShiftTab;
}

// A paste, which the console hands over as one key text (console/keys.h): its characters follow
// the first two.
inline bool IsPaste(const std::string& KeyText, int ScanCode) {
  return !KeyText.empty() && KeyText[0] == '\0' && ScanCode == scan::kPaste;
}

}  // namespace tapefront
