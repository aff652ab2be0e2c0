// The virtual-key tables: what each extended key gives alone and with Shift, Ctrl or Alt.
#include "console/windows/key_mapping.h"

#include <array>
#include <optional>

#include "console/cp437.h"
#include "console/keys.h"

namespace tapefront {
namespace {

namespace k = console_keys;

// The extended keys by their virtual keys, with their own PC scan codes.
struct ExtendedVirtualKey {
  std::uint16_t virtual_key;
  int scan_code;
};

constexpr std::array<ExtendedVirtualKey, 22> kExtendedVirtualKeys = {{
    {k::kF1 + 0, scan::kF1},     {k::kF1 + 1, scan::kF2},
    {k::kF1 + 2, scan::kF3},     {k::kF1 + 3, scan::kF4},
    {k::kF1 + 4, scan::kF5},     {k::kF1 + 5, scan::kF6},
    {k::kF1 + 6, scan::kF7},     {k::kF1 + 7, scan::kF8},
    {k::kF1 + 8, scan::kF9},     {k::kF1 + 9, scan::kF10},
    {k::kF1 + 10, scan::kF11},   {k::kF1 + 11, scan::kF12},
    {k::kHome, scan::kHome},     {k::kUp, scan::kUp},
    {k::kPageUp, scan::kPageUp}, {k::kLeft, scan::kLeft},
    {k::kRight, scan::kRight},   {k::kEnd, scan::kEnd},
    {k::kDown, scan::kDown},     {k::kPageDown, scan::kPageDown},
    {k::kInsert, scan::kInsert}, {k::kDelete, scan::kDelete},
}};

std::string Character(char c) {
  return std::string(1, c);
}

// Only one of Shift, Ctrl and Alt at a time has a PC code.
std::optional<std::string> ExtendedKeyText(std::uint16_t virtual_key, bool alt, bool ctrl,
                                           bool shift) {
  for (const auto& extended : kExtendedVirtualKeys) {
    if (extended.virtual_key != virtual_key) continue;
    const ExtendedKeyCodes& codes = *ExtendedKeyCodesOf(extended.scan_code);
    const int held = int{alt} + int{ctrl} + int{shift};
    const int code = held > 1 ? 0
                     : alt    ? codes.alt
                     : ctrl   ? codes.ctrl
                     : shift  ? codes.shift
                              : codes.plain;
    return code != 0 ? ExtendedKey(code) : std::string();
  }
  return std::nullopt;
}

// The keys whose text does not depend on the character the console reports (under some consoles
// Escape comes with no character at all).
std::optional<std::string> EditingKeyText(std::uint16_t virtual_key, bool alt, bool ctrl,
                                          bool shift) {
  switch (virtual_key) {
    case k::kTab:
      return alt     ? ExtendedKey(scan::kAltTab)
             : ctrl  ? ExtendedKey(scan::kCtrlTab)
             : shift ? ExtendedKey(scan::kShiftTab)
                     : Character('\t');
    case k::kReturn:
      return alt ? ExtendedKey(scan::kAltEnter) : ctrl ? Character('\n') : Character('\r');
    case k::kEscape: return alt ? ExtendedKey(scan::kAltEscape) : Character('\x1b');
    case k::kBack: return alt ? ExtendedKey(scan::kAltBackspace) : Character('\b');
    case k::kCancel: return std::string();  // Ctrl-Break gives no key
    default: return std::nullopt;
  }
}

std::string CharacterText(char16_t character) {
  if (character == 0x7F) return Character('\b');  // as terminals send Backspace
  if (character < 0x80) return Character(static_cast<char>(character));
  if (character < 0xA0) return {};  // C1 controls
  // A character beyond the BMP comes in two halves: one refused key for both.
  if (character >= 0xDC00 && character <= 0xDFFF) return {};
  if (character >= 0xD800 && character <= 0xDBFF) return kRefusedCharacterKey;
  const auto byte = Cp437FromUnicode(character);
  return byte ? Character(static_cast<char>(*byte)) : kRefusedCharacterKey;
}

}  // namespace

std::string KeyTextOf(const ConsoleKeyEvent& event) {
  if (!event.key_down) return {};
  const bool alt = (event.control_keys & (k::kLeftAlt | k::kRightAlt)) != 0;
  const bool ctrl = (event.control_keys & (k::kLeftCtrl | k::kRightCtrl)) != 0;
  const bool shift = (event.control_keys & k::kShift) != 0;
  const std::uint16_t key = event.virtual_key;

  if (auto text = ExtendedKeyText(key, alt, ctrl, shift)) return *text;
  if (auto text = EditingKeyText(key, alt, ctrl, shift)) return *text;
  // Alt alone with a letter or digit; Alt with Ctrl is AltGr, which types characters.
  if (alt && !ctrl) {
    if (key >= 'A' && key <= 'Z') return ExtendedKey(kLetterScanCodes[key - 'A']);
    if (key >= '0' && key <= '9') return ExtendedKey(AltDigitScanCode(static_cast<char>(key)));
    return {};  // an Alt combination no PC key has
  }
  if (event.character != 0) return CharacterText(event.character);
  if (ctrl && key >= 'A' && key <= 'Z') return Character(static_cast<char>(key - 'A' + 1));
  if (ctrl && key == '2') return ExtendedKey(scan::kCtrlAt);
  return {};
}

}  // namespace tapefront
