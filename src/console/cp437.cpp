// The code page 437 table and its reverse.
#include "console/cp437.h"

#include <array>
#include <unordered_map>

namespace tapefront {
namespace {

constexpr std::array<Glyph, 256> kGlyphs = {{
#include "console/cp437_table.inc"
}};

const std::unordered_map<char32_t, std::uint8_t>& ReverseTable() {
  static const auto table = [] {
    // Only the upper half: the glyphs of the control bytes and of 127 are pictures of actions,
    // and a typed ♪ must not become an Enter.
    std::unordered_map<char32_t, std::uint8_t> reverse;
    for (int byte = 128; byte <= 255; ++byte)
      reverse[kGlyphs[byte].unicode] = static_cast<std::uint8_t>(byte);
    return reverse;
  }();
  return table;
}

}  // namespace

const Glyph& Cp437Glyph(std::uint8_t byte) {
  return kGlyphs[byte];
}

std::optional<std::uint8_t> Cp437FromUnicode(char32_t character) {
  if (character < 0x80) return static_cast<std::uint8_t>(character);
  const auto& reverse = ReverseTable();
  if (auto found = reverse.find(character); found != reverse.end()) return found->second;
  return std::nullopt;
}

}  // namespace tapefront
