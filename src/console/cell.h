// A screen cell as the text-mode hardware held it: a code page 437 byte and an attribute byte
// (foreground in the low nibble, background in bits 4-6, blink in bit 7).
#pragma once

#include <cstdint>

namespace tapefront {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

struct Cell {
  std::uint8_t glyph = ' ';
  std::uint8_t attribute = 0x07;

  int Foreground() const { return attribute & 0x0F; }
  int Background() const { return (attribute >> 4) & 0x07; }
  bool Blinks() const { return (attribute & 0x80) != 0; }
  bool operator==(const Cell&) const = default;
};

// Foreground 0-31 (16 and up blink), background 0-15 (shown mod 8).
constexpr std::uint8_t MakeAttribute(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                   (foreground >= 16 ? 0x80 : 0));
}

}  // namespace tapefront
