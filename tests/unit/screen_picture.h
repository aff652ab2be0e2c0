// Screens as text for picture tests: one character per cell (frame glyphs as ASCII), and one hex
// digit of foreground or background per cell.
#pragma once

#include <string>

#include "console/screen.h"

namespace tapefront::test_support {

inline char Picture(std::uint8_t glyph) {
  switch (glyph) {
    case 218:
    case 191:
    case 192:
    case 217: return '+';
    case 196: return '-';
    case 179: return '|';
    case 16: return '>';
    default: return glyph >= 32 && glyph < 127 ? static_cast<char>(glyph) : '?';
  }
}

inline std::string Text(const Screen& screen, int row, int first = 1, int last = kColumns) {
  std::string text;
  for (int column = first; column <= last; ++column) text += Picture(screen.At(row, column).glyph);
  return text;
}

inline std::string Foregrounds(const Screen& screen, int row, int first = 1, int last = kColumns) {
  std::string digits;
  for (int column = first; column <= last; ++column) {
    digits += "0123456789ABCDEF"[screen.At(row, column).Foreground()];
  }
  return digits;
}

inline std::string Backgrounds(const Screen& screen, int row, int first = 1, int last = kColumns) {
  std::string digits;
  for (int column = first; column <= last; ++column) {
    digits += static_cast<char>('0' + screen.At(row, column).Background());
  }
  return digits;
}

// A frame edge as Picture shows it: a corner, `inner` lines, a corner.
inline std::string Edge(int inner) {
  std::string edge(static_cast<std::size_t>(inner) + 2, '-');
  edge.front() = edge.back() = '+';
  return edge;
}

}  // namespace tapefront::test_support
