// Key texts as the PC keyboard gives them: one character for a character key, NUL and the scan
// code for an extended key. Shared by every platform's key reading and by the tests.
#pragma once

#include <string>
#include <string_view>

namespace tapefront {

// The PC scan codes that name a key of their own here: those the consoles produce for an
// extended key alone, a few combinations the programs act on, and two that no PC key makes.
// Modified extended keys, Alt with a letter and Alt with a digit come from the tables below.
namespace scan {
enum Code : int {
  kRefusedCharacter = 0,  // a typed character the code page lacks (see kRefusedCharacterKey)
  kAltEscape = 1,
  kCtrlAt = 3,
  kAltBackspace = 14,
  kShiftTab = 15,
  kAltEnter = 28,
  kF1 = 59,
  kF2 = 60,
  kF3 = 61,
  kF4 = 62,
  kF5 = 63,
  kF6 = 64,
  kF7 = 65,
  kF8 = 66,
  kF9 = 67,
  kF10 = 68,
  kHome = 71,
  kUp = 72,
  kPageUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPageDown = 81,
  kInsert = 82,
  kDelete = 83,
  kF11 = 133,
  kF12 = 134,
  kCtrlTab = 148,
  kAltTab = 165,
  kPaste = 255,  // a whole paste (see PasteKey)
};
}  // namespace scan

// The key text of an extended key.
inline std::string ExtendedKey(int scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

// PC scan codes of the letter keys A-Z, for Alt+letter.
inline constexpr int kLetterScanCodes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
};

// The PC scan code of Alt with a digit key '0'-'9'.
constexpr int AltDigitScanCode(char digit) {
  return digit == '0' ? 129 : 120 + (digit - '1');
}

// The PC keyboard's codes for an extended key alone and held with Shift, Ctrl or Alt; 0 where
// it has none.
struct ExtendedKeyCodes {
  int plain, shift, ctrl, alt;
};

inline constexpr ExtendedKeyCodes kExtendedKeyCodes[] = {
    {scan::kF1, 84, 94, 104},     {scan::kF2, 85, 95, 105},       {scan::kF3, 86, 96, 106},
    {scan::kF4, 87, 97, 107},     {scan::kF5, 88, 98, 108},       {scan::kF6, 89, 99, 109},
    {scan::kF7, 90, 100, 110},    {scan::kF8, 91, 101, 111},      {scan::kF9, 92, 102, 112},
    {scan::kF10, 93, 103, 113},   {scan::kF11, 135, 137, 139},    {scan::kF12, 136, 138, 140},
    {scan::kHome, 0, 119, 151},   {scan::kUp, 0, 141, 152},       {scan::kPageUp, 0, 132, 153},
    {scan::kLeft, 0, 115, 155},   {scan::kRight, 0, 116, 157},    {scan::kEnd, 0, 117, 159},
    {scan::kDown, 0, 145, 160},   {scan::kPageDown, 0, 118, 161}, {scan::kInsert, 0, 146, 162},
    {scan::kDelete, 0, 147, 163},
};

// The codes of the extended key whose own scan code is `plain`, or nullptr for another key.
constexpr const ExtendedKeyCodes* ExtendedKeyCodesOf(int plain) {
  for (const auto& codes : kExtendedKeyCodes)
    if (codes.plain == plain) return &codes;
  return nullptr;
}

// A typed character the code page has no byte for. It arrives as an extended key that no PC key
// makes (scan code 0), so that the volume label box refuses it with the bell as it refuses F1.
inline const std::string kRefusedCharacterKey = ExtendedKey(scan::kRefusedCharacter);

// Pasted text is no key press: the console hands over a whole paste as one key text, NUL and
// scan::kPaste, which no PC key makes, then the pasted characters as code page bytes, each that is
// not to be taken as typed (a control character, or a character the code page lacks) as NUL. No box
// acts on it as a key; the volume label box takes the characters.
inline constexpr char kRefusedInPaste = '\0';

inline std::string PasteKey(std::string_view characters) {
  return ExtendedKey(scan::kPaste).append(characters);
}

}  // namespace tapefront
