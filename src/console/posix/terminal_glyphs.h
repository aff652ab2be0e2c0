// Code page 437 glyphs as the terminal shows them: in UTF-8 where the locale is, else in ASCII
// and the terminal's line drawing set.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tapefront {

// A glyph's bytes in the terminal's character set, at most four.
struct TerminalGlyph {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
  bool line_set = false;  // drawn from the terminal's line drawing set
};

class TerminalGlyphs {
 public:
  // `line_set_pairs` is the terminal's acsc: each line-set letter with the character that draws
  // it; empty where the terminal has no line set.
  void Load(bool utf8, std::string_view line_set_pairs);
  const TerminalGlyph& operator[](std::uint8_t byte) const { return glyphs_[byte]; }

 private:
  std::array<TerminalGlyph, 256> glyphs_{};
};

}  // namespace tapefront
