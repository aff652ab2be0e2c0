// Each code page 437 byte once: its Unicode character in UTF-8, or the line-set character the
// terminal draws it with, or its ASCII stand-in.
#include "console/posix/terminal_glyphs.h"

#include <algorithm>
#include <string>

#include "console/cp437.h"
#include "console/utf8.h"

namespace tapefront {
namespace {

// The line-set letter (as terminfo's acsc names it) a terminal without Unicode draws a code
// page glyph with; 0 for none.
char LineSetLetter(std::uint8_t byte) {
  switch (byte) {
    case 179: return 'x';
    case 196: return 'q';
    case 218: return 'l';
    case 191: return 'k';
    case 192: return 'm';
    case 217: return 'j';
    case 197: return 'n';
    case 195: return 't';
    case 180: return 'u';
    case 194: return 'w';
    case 193: return 'v';
    case 176: return 'h';
    case 177:
    case 178: return 'a';
    case 219: return '0';
    case 16:
    case 26: return '+';
    case 17:
    case 27: return ',';
    case 24:
    case 30: return '-';
    case 25:
    case 31: return '.';
    case 4: return '`';
    case 248: return 'f';
    case 241: return 'g';
    case 249:
    case 250:
    case 254: return '~';
    case 243: return 'y';
    case 242: return 'z';
    case 227: return '{';
    case 156: return '}';
    default: return 0;
  }
}

TerminalGlyph MakeGlyph(std::string_view bytes, bool line_set) {
  TerminalGlyph glyph;
  glyph.size = static_cast<std::uint8_t>(std::min(bytes.size(), glyph.bytes.size()));
  std::copy_n(bytes.begin(), glyph.size, glyph.bytes.begin());
  glyph.line_set = line_set;
  return glyph;
}

TerminalGlyph GlyphOf(std::uint8_t byte, bool utf8, std::string_view line_set_pairs) {
  if (utf8) return MakeGlyph(byte == 0 ? std::string(" ") : Utf8(Cp437Glyph(byte).unicode), false);
  const char letter = LineSetLetter(byte);
  if (letter != 0) {
    for (std::size_t at = 0; at + 1 < line_set_pairs.size(); at += 2) {
      if (line_set_pairs[at] == letter) return MakeGlyph(line_set_pairs.substr(at + 1, 1), true);
    }
  }
  return MakeGlyph(std::string(1, Cp437Glyph(byte).ascii), false);
}

}  // namespace

void TerminalGlyphs::Load(bool utf8, std::string_view line_set_pairs) {
  for (int byte = 0; byte < 256; ++byte)
    glyphs_[byte] = GlyphOf(static_cast<std::uint8_t>(byte), utf8, line_set_pairs);
}

}  // namespace tapefront
