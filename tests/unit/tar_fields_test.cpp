// The numbers of a tar header block, its checksum, and extended header records.
#include <gtest/gtest.h>

#include "tape/archive/pax_records.h"
#include "tar_fixture.h"

namespace tapefront::tape::archive {
namespace {

using testing::Header;
using testing::WithField;

// A 12-byte field given as its bytes, read back as signed and unsigned numbers.
TEST(TarFieldsTest, OctalAndBase256Numbers) {
  // These literals hold zero bytes, so the length of 12 has to be given.
  const std::string base256_600("\x80\0\0\0\0\0\0\0\0\0\x02\x58", 12);
  const std::string base256_minus_2("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xfe", 12);
  const std::string base256_max("\x80\0\0\0\x7f\xff\xff\xff\xff\xff\xff\xff", 12);
  // This is 2^64. Its low eight bytes are all zero, so a reader that dropped the upper ones would
  // take it for 0.
  const std::string base256_too_big("\x80\0\0\x01\0\0\0\0\0\0\0\0", 12);
  // The low eight bytes alone would read as INT64_MAX; with the upper ones the number is far below
  // INT64_MIN.
  const std::string base256_too_small("\xff\xff\xff\xfe\x7f\xff\xff\xff\xff\xff\xff\xff", 12);
  // Octal 1750 is 512 + 448 + 40 = 1000, and eleven sevens are 8^11 - 1 = 8589934591. A negative
  // number is good as signed but has no unsigned value.
  const struct {
    std::string bytes;
    std::optional<std::int64_t> as_signed;
    std::optional<std::uint64_t> as_unsigned;
  } cases[] = {
      {std::string("00000001750\0", 12), 1000, 1000},
      {std::string("   1750 \0\0\0\0", 12), 1000, 1000},  // blanks before, terminators after
      {std::string("77777777777 ", 12), 8589934591, 8589934591},
      {std::string(12, '\0'), 0, 0},  // empty is 0
      {std::string("0000000175x\0", 12), std::nullopt, std::nullopt},
      {std::string("00001 750\0\0\0", 12), std::nullopt, std::nullopt},  // digits after the end
      {std::string("0000000018\0\0", 12), std::nullopt, std::nullopt},   // not octal
      {base256_600, 600, 600},
      {base256_minus_2, -2, std::nullopt},
      {base256_max, INT64_MAX, static_cast<std::uint64_t>(INT64_MAX)},
      {base256_too_big, std::nullopt, std::nullopt},
      {base256_too_small, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Block gets a bare pointer with no length, so the string has to hold a whole block.
    const std::string block = WithField(Header("a", '0', 0), field::kMtime, c.bytes);
    const Block parsed(block.data());
    EXPECT_EQ(parsed.Signed(field::kMtime), c.as_signed) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(parsed.Unsigned(field::kMtime), c.as_unsigned) << ::testing::PrintToString(c.bytes);
  }
}

TEST(TarFieldsTest, ChecksumSummedEitherWayAndChecked) {
  // Each of the two high bytes counts 256 less when taken as signed, so the two sums differ by
  // 512.
  std::string block = Header("caf\xc3\xa9", '0', 0);  // bytes above 127 sum differently
  EXPECT_TRUE(Block(block.data()).HasValidChecksum());
  // Old writers summed signed bytes.
  std::int64_t signed_sum = 0;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    // The checksum's own eight bytes count as blanks, as they can't be part of the sum they store.
    const bool in_field = i >= 148 && i < 156;
    signed_sum += in_field ? ' ' : static_cast<signed char>(block[i]);
  }
  char digits[8];
  // Six octal digits are enough: 512 bytes of at most 127 make 65024, which is 177000. With the
  // closing zero byte that is 7 of the 8 chars.
  std::snprintf(digits, sizeof digits, "%06o", static_cast<unsigned>(signed_sum));
  block.replace(148, 8, std::string(digits, 6) + '\0' + ' ');
  EXPECT_TRUE(Block(block.data()).HasValidChecksum());

  block[0] = 'b';  // one byte changed after the sum
  EXPECT_FALSE(Block(block.data()).HasValidChecksum());
  // Starts from a fresh header, so that the checksum field is the one thing wrong with it.
  block = Header("a", '0', 0);
  block.replace(148, 8, "garbage!");
  EXPECT_FALSE(Block(block.data()).HasValidChecksum());
}

TEST(TarFieldsTest, PaxRecords) {
  using Records = PaxRecords;
  // The number in front counts the whole record, itself and the newline included: "8 path=\n" is 1
  // + 1 + 5 + 1 bytes. A value may therefore hold '=' or a newline, since the length and not the
  // text tells where it ends.
  const std::pair<std::string, std::optional<Records>> cases[] = {
      {"", Records{}},
      {"8 path=\n", Records{{"path", ""}}},
      {"11 path=a=\n12 size=100\n", Records{{"path", "a="}, {"size", "100"}}},
      {std::string("12 path=a\nb\n\0\0\0", 15), Records{{"path", "a\nb"}}},  // then padding
      {"11 path=a\n", std::nullopt},                                         // the length is wrong
      {"10 path=a", std::nullopt},                                           // no newline
      {"8 patha\n", std::nullopt},                                           // no '='
      {"6 =ab\n", std::nullopt},                                             // no key
      {"x path=a\n", std::nullopt},
      {"99999999999999999999999 path=a\n", std::nullopt},
      {"2 \n", std::nullopt},
      {"path=a\n", std::nullopt},
      {"10 path=a\nrest", std::nullopt},  // something after the last record
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ParsePaxRecords(text), expected) << ::testing::PrintToString(text);
  }
  // Records as the writer makes them, across lengths of one, two and three digits.
  for (std::size_t size = 0; size < 1000; size += 7) {
    // The length counts its own digits, so it jumps as they grow: 91 bytes of value make a record
    // of 97, and 98 make one of 105.
    const std::string value(size, 'v');
    EXPECT_EQ(ParsePaxRecords(PaxRecord("k", value)), (Records{{"k", value}})) << size;
  }
}

TEST(TarFieldsTest, PaxNumbers) {
  // Nanoseconds count forward from the second below, so -1.25 is -2 and 750000000. Digits after
  // the ninth are cut off, not rounded.
  const std::tuple<std::string, std::int64_t, std::uint32_t> times[] = {
      {"1600000000", 1600000000, 0},
      {"1600000000.5", 1600000000, 500000000},
      {"1600000000.123456789123", 1600000000, 123456789},
      {"-1.25", -2, 750000000},
      {"-3", -3, 0},
  };
  for (const auto& [text, seconds, nanoseconds] : times) {
    const auto time = ParsePaxTime(text);
    ASSERT_TRUE(time) << text;
    EXPECT_EQ(time->seconds, seconds) << text;
    EXPECT_EQ(time->nanoseconds, nanoseconds) << text;
    // For -1.25 the writer has to undo that split, or the time would come back changed.
    const auto again = ParsePaxTime(FormatPaxTime(*time));  // what the writer stores
    ASSERT_TRUE(again) << FormatPaxTime(*time);
    EXPECT_EQ(again->seconds, seconds) << text;
    EXPECT_EQ(again->nanoseconds, nanoseconds) << text;
  }
  // A point needs digits on both sides, and a number beyond 64 bits is refused instead of wrapping
  // round.
  for (const char* bad : {"", "-", "1.", ".5", "1.5x", "1e9", "+1", "99999999999999999999"}) {
    EXPECT_FALSE(ParsePaxTime(bad)) << bad;
  }
  // The largest size is 2^63 - 1, though the result is unsigned; one more is refused below.
  EXPECT_EQ(ParsePaxSize("9223372036854775807"), INT64_MAX);
  for (const char* bad : {"", "-1", "12 ", "9223372036854775808"}) {
    EXPECT_FALSE(ParsePaxSize(bad)) << bad;
  }
}

}  // namespace
}  // namespace tapefront::tape::archive
