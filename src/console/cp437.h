// Code page 437 glyphs: the Unicode character of each byte, a close ASCII stand-in for terminals
// without Unicode, and the way back from a typed character to its byte.
#pragma once

#include <cstdint>
#include <optional>

namespace tapefront {

struct Glyph {
  char32_t unicode;
  char ascii;
};

const Glyph& Cp437Glyph(std::uint8_t byte);

// The byte a typed character stands for, if code page 437 has it: ASCII as itself, any other
// character only as the glyph of a byte from 128 to 255.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t character);

}  // namespace tapefront
