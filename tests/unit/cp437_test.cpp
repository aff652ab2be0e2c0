// The code page 437 table: the glyphs the screens use, and typed characters back to bytes.
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace tapefront {
namespace {

TEST(Cp437Test, GlyphsOfTheScreens) {
  const std::pair<int, char32_t> cases[] = {
      {16, 0x25BA},  {218, 0x250C}, {196, 0x2500}, {191, 0x2510}, {179, 0x2502},
      {192, 0x2514}, {217, 0x2518}, {95, U'_'},    {1, 0x263A},   {127, 0x2302},
      {128, 0x00C7}, {255, 0x00A0}, {65, U'A'},    {32, U' '},
  };
  for (auto [byte, unicode] : cases) {
    EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(byte)).unicode, unicode) << byte;
  }
}

TEST(Cp437Test, EveryByteHasAPrintableAsciiStandIn) {
  for (int byte = 0; byte < 256; ++byte) {
    const char ascii = Cp437Glyph(static_cast<std::uint8_t>(byte)).ascii;
    EXPECT_TRUE(ascii >= 32 && ascii < 127) << byte;
  }
  EXPECT_EQ(Cp437Glyph(196).ascii, '-');
  EXPECT_EQ(Cp437Glyph(179).ascii, '|');
  EXPECT_EQ(Cp437Glyph(218).ascii, '+');
}

TEST(Cp437Test, TypedCharactersMapBackToTheirBytes) {
  EXPECT_EQ(Cp437FromUnicode(U'a'), 'a');
  EXPECT_EQ(Cp437FromUnicode(0x00E9), 130);           // é
  EXPECT_EQ(Cp437FromUnicode(0x00DF), 225);           // ß
  EXPECT_EQ(Cp437FromUnicode(0x20AC), std::nullopt);  // € is not in the code page
  // The glyphs of the control bytes and of 127 stand for no typed character.
  for (int byte : {1, 8, 9, 13, 16, 27, 31, 127}) {
    EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(static_cast<std::uint8_t>(byte)).unicode), std::nullopt)
        << byte;
  }
  for (int byte = 128; byte < 256; ++byte) {
    auto back = Cp437FromUnicode(Cp437Glyph(static_cast<std::uint8_t>(byte)).unicode);
    EXPECT_EQ(back, byte);
  }
}

}  // namespace
}  // namespace tapefront
