// The virtual-key tables: what each extended key gives alone and with Shift, Ctrl or Alt.
#include "console/windows/key_mapping.h"

#include <array>
#include <optional>

#include "console/cp437.h"
#include "console/keys.h"

namespace tapefront {
namespace {

namespace k = console_keys;

struct ExtendedCodes {
  std::uint16_t virtual_key;
  int plain, shift, ctrl, alt;
};

// The PC keyboard's codes for a key alone and held with Shift, Ctrl or Alt; 0 where it has none
// (as the terminal's key decoder has it).
constexpr std::array<ExtendedCodes, 22> kExtendedKeys = {{
    {k::kF1 + 0, 59, 84, 94, 104},     {k::kF1 + 1, 60, 85, 95, 105},
    {k::kF1 + 2, 61, 86, 96, 106},     {k::kF1 + 3, 62, 87, 97, 107},
    {k::kF1 + 4, 63, 88, 98, 108},     {k::kF1 + 5, 64, 89, 99, 109},
    {k::kF1 + 6, 65, 90, 100, 110},    {k::kF1 + 7, 66, 91, 101, 111},
    {k::kF1 + 8, 67, 92, 102, 112},    {k::kF1 + 9, 68, 93, 103, 113},
    {k::kF1 + 10, 133, 135, 137, 139}, {k::kF1 + 11, 134, 136, 138, 140},
    {k::kHome, 71, 0, 119, 151},       {k::kUp, 72, 0, 141, 152},
    {k::kPageUp, 73, 0, 132, 153},     {k::kLeft, 75, 0, 115, 155},
    {k::kRight, 77, 0, 116, 157},      {k::kEnd, 79, 0, 117, 159},
    {k::kDown, 80, 0, 145, 160},       {k::kPageDown, 81, 0, 118, 161},
    {k::kInsert, 82, 0, 146, 162},     {k::kDelete, 83, 0, 147, 163},
}};

// PC scan codes of the letter keys, for Alt+letter.
constexpr std::array<int, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
};

std::string Character(char c) {
  return std::string(1, c);
}

// Only one of Shift, Ctrl and Alt at a time has a PC code.
std::optional<std::string> ExtendedKeyText(std::uint16_t virtual_key, bool alt, bool ctrl,
                                           bool shift) {
  for (const auto& codes : kExtendedKeys) {
    if (codes.virtual_key != virtual_key) continue;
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
      return alt     ? ExtendedKey(165)
             : ctrl  ? ExtendedKey(148)
             : shift ? ExtendedKey(15)
                     : Character('\t');
    case k::kReturn: return alt ? ExtendedKey(28) : ctrl ? Character('\n') : Character('\r');
    case k::kEscape: return alt ? ExtendedKey(1) : Character('\x1b');
    case k::kBack: return alt ? ExtendedKey(14) : Character('\b');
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
    if (key >= '1' && key <= '9') return ExtendedKey(120 + (key - '1'));
    if (key == '0') return ExtendedKey(129);
    return {};  // an Alt combination no PC key has
  }
  if (event.character != 0) return CharacterText(event.character);
  if (ctrl && key >= 'A' && key <= 'Z') return Character(static_cast<char>(key - 'A' + 1));
  if (ctrl && key == '2') return ExtendedKey(3);  // Ctrl-@
  return {};
}

}  // namespace tapefront
