// The Windows build measures its UTF-8 text itself: characters for the label's limit and the
// word wrap, columns for the listings.
#include "tape/character_set.h"

#include <gtest/gtest.h>

#include <string>

#include "tape/arguments.h"
#include "tape/message_text.h"

namespace tapefront::tape {
namespace {

TEST(WindowsCharacterSetTest, Utf8IsReadACharacterAtATimeAndBadBytesOneByOne) {
  const struct {
    std::string text;
    std::size_t characters;
  } cases[] = {
      {"DISK01", 6},
      {"\xc3\xa9t\xc3\xa9", 3},             // été
      {"\xe4\xb8\xad\xf0\x9f\x92\xbe", 2},  // 中 and a floppy disk
      {"\xc3", 1},                          // cut off
      {"\xc0\xaf", 2},                      // an overlong '/': two bad bytes
      {"\xed\xa0\x80", 3},                  // a surrogate
      {std::string("a\0b", 3), 3},
  };
  for (const auto& each : cases) EXPECT_EQ(Characters(each.text), each.characters) << each.text;
}

TEST(WindowsCharacterSetTest, ALabelOfFortyAccentedLettersIsTakenAndOneMoreIsNot) {
  std::string label;
  for (int i = 0; i < kLongestLabel; ++i) label += "\xc3\xa9";
  EXPECT_TRUE(ParseArguments({"BACKUP", "A:", "/T=" + label}).arguments);
  EXPECT_FALSE(ParseArguments({"BACKUP", "A:", "/T=" + label + "x"}).arguments);
}

TEST(WindowsCharacterSetTest, WideCharactersTakeTwoColumnsAndCombiningMarksNone) {
  EXPECT_EQ(CharacterColumns(U'A'), 1);
  EXPECT_EQ(CharacterColumns(U'\u00e9'), 1);
  EXPECT_EQ(CharacterColumns(U'\u4e2d'), 2);
  EXPECT_EQ(CharacterColumns(U'\u0301'), 0);
}

}  // namespace
}  // namespace tapefront::tape
