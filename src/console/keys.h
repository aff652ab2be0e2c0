// Key texts as the PC keyboard gives them: one character for a character key, NUL and the scan
// code for an extended key. Shared by every platform's key reading and by the tests.
#pragma once

#include <string>
#include <string_view>

namespace tapefront {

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
    {59, 84, 94, 104},    {60, 85, 95, 105},    {61, 86, 96, 106},  {62, 87, 97, 107},
    {63, 88, 98, 108},    {64, 89, 99, 109},    {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112},   {68, 93, 103, 113},                       // F1-F10
    {133, 135, 137, 139}, {134, 136, 138, 140},                     // F11, F12
    {71, 0, 119, 151},    {72, 0, 141, 152},    {73, 0, 132, 153},  // Home, Up, PgUp
    {75, 0, 115, 155},    {77, 0, 116, 157},    {79, 0, 117, 159},  // Left, Right, End
    {80, 0, 145, 160},    {81, 0, 118, 161},    {82, 0, 146, 162},  // Down, PgDn, Ins
    {83, 0, 147, 163},                                              // Del
};

// The codes of the extended key whose own scan code is `plain`, or nullptr for another key.
constexpr const ExtendedKeyCodes* ExtendedKeyCodesOf(int plain) {
  for (const auto& codes : kExtendedKeyCodes)
    if (codes.plain == plain) return &codes;
  return nullptr;
}

// A typed character the code page has no byte for. It arrives as an extended key that no PC key
// makes (scan code 0), so that the volume label box refuses it with the bell as it refuses F1.
inline const std::string kRefusedCharacterKey = ExtendedKey(0);

// Pasted text is no key press: the console hands over a whole paste as one key text, NUL and a
// scan code no PC key makes, then the pasted characters as code page bytes, each that is not to
// be taken as typed (a control character, or a character the code page lacks) as NUL. No box
// acts on it as a key; the volume label box takes the characters.
inline constexpr int kPasteScanCode = 255;
inline constexpr char kRefusedInPaste = '\0';

inline std::string PasteKey(std::string_view characters) {
  return ExtendedKey(kPasteScanCode).append(characters);
}

}  // namespace tapefront
