// The words of DIR, RESTORE and VERIFY, and the records a backup keeps of its disk.
#include <gtest/gtest.h>

#include "tape/arguments.h"
#include "tape/disk_details.h"

namespace tapefront::tape {
namespace {

using Words = std::vector<std::string>;

// Puts the whole parse result into one string, so that a table row can state it and an unexpected
// switch or pattern shows up as extra text. An empty target means the drive is used.
std::string Described(const ParsedArguments& parsed) {
  if (!parsed.arguments) return "error: " + parsed.error;
  const Arguments& a = *parsed.arguments;
  std::string text = "n=" + std::to_string(a.backup_number) + " ";
  // The drive is made a string first, since a char plus ":" would be pointer arithmetic.
  text += a.target.empty() ? std::string(1, a.drive) + ":" : "folder " + a.target;
  if (a.pattern_given) text += " part=" + a.folder + "|" + a.pattern;
  if (a.subfolders) text += " /s";
  if (a.overwrite) text += " /o";
  return text;
}

// A word starting with a slash is read by its place and form: "/tmp/out" after the number is the
// folder, but "/s" there is a switch and leaves the folder missing. "\DOCS\OLD\*.*" loses its
// first backslash and splits at the last, giving DOCS/OLD and *.*; "DOCS\" alone gets the pattern
// *.*.
TEST(TapeReadingWordsTest, DirRestoreVerify) {
  const std::pair<Words, std::string> cases[] = {
      {{"DIR"}, "n=0 A:"},
      {{"dir", "3"}, "n=3 A:"},
      {{"RESTORE", "2", "A:"}, "n=2 A:"},
      {{"restore", "2", "b:\\", "/O"}, "n=2 B: /o"},
      {{"RESTORE", "1", "/tmp/out", "*.TXT"}, "n=1 folder /tmp/out part=|*.TXT"},
      {{"RESTORE", "1", "out", "/s/o", "\\DOCS\\OLD\\*.*"},
       "n=1 folder out part=DOCS/OLD|*.* /s /o"},
      {{"RESTORE", "1", "out", "DOCS\\", "/s"}, "n=1 folder out part=DOCS|*.* /s"},
      {{"VERIFY", "4", "a:"}, "n=4 A:"},
      {{"DIR", "0"}, "error: DIR needs the number of a backup"},
      {{"DIR", "x"}, "error: DIR needs the number of a backup"},
      {{"DIR", "1", "2"}, "error: DIR shows one backup"},
      {{"RESTORE", "1"}, "error: RESTORE needs the backup's number and a folder or drive"},
      {{"RESTORE", "-1", "out"}, "error: RESTORE needs the number of a backup"},
      {{"RESTORE", "1", "/s"}, "error: RESTORE needs a folder or drive after the number"},
      {{"RESTORE", "1", "out", "/a"}, "error: unknown switch /a"},
      {{"RESTORE", "1", "out", "*.A", "*.B"}, "error: RESTORE takes one pattern"},
      {{"VERIFY", "1"}, "error: VERIFY needs the backup's number and the drive"},
      {{"VERIFY", "1", "folder"}, "error: VERIFY needs the backup's number and the drive"},
  };
  for (const auto& [words, expected] : cases) {
    const std::string described = Described(ParseArguments(words));
    // Error rows give the opening of the message and may leave out what follows. The other rows
    // are compared whole.
    if (expected.rfind("error: ", 0) == 0) {
      EXPECT_EQ(described.substr(0, expected.size()), expected) << words[0];
    } else {
      EXPECT_EQ(described, expected);
    }
  }
}

TEST(TapeReadingWordsTest, DetailsGoThroughTarOptionsAndBack) {
  Arguments arguments;
  arguments.folder = "DOCS/OLD";
  arguments.pattern = "*.TXT";
  arguments.subfolders = true;
  DiskDetails details;
  details.volume_label = "MY DISK";
  // The source is built from the folder, pattern and /s alone; pattern_given is not set here.
  details.source = SourceWords(arguments);
  // The names hold a comma, blanks and a percent sign, and DOCS has no attributes at all. Its
  // empty entry must come back too, not be dropped.
  details.attributes = {{"A,B 100%.TXT", "RHSA"}, {"DOCS", ""}, {"DOCS/X", "A"}};
  EXPECT_EQ(details.source, "\\DOCS\\OLD\\*.TXT /s");
  std::map<std::string, std::string> records;
  for (const auto& [key, value] : DetailsRecords(details)) {
    const std::string encoded = EncodeRecordValue(value);
    EXPECT_EQ(encoded.find(','), std::string::npos) << "tar would cut the option at a comma";
    records[key] = encoded;
  }
  // Takes the values still encoded, so the decoding is its own task.
  const DiskDetails back = DetailsFromRecords(records);
  EXPECT_EQ(back.volume_label, details.volume_label);
  EXPECT_EQ(back.source, details.source);
  EXPECT_EQ(back.attributes, details.attributes);
  EXPECT_TRUE(back.recorded);
  // A volume label by itself does not count as recorded details.
  EXPECT_FALSE(DetailsFromRecords({{"GNU.volume.label", "OLD"}}).recorded);
}

TEST(TapeReadingWordsTest, MtoolsListings) {
  // A:/DOCS is the folder itself and A:/OTHER.TXT lies outside it, so neither begins with
  // "A:/DOCS/" and both are left out. The blank in "my file,2.doc" means a line can't simply be
  // split at blanks.
  const std::vector<std::string> mattrib = {
      "             A:/DOCS",         "     S       A:/DOCS/SYS",
      "  A   HR     A:/DOCS/ONE.TXT", "  A          A:/DOCS/my file,2.doc",
      "  A          A:/OTHER.TXT",
  };
  // The letters come out in a fixed order, not the listing's: "A   HR" gives RHA.
  const std::map<std::string, std::string> expected = {
      {"SYS", "S"}, {"ONE.TXT", "RHA"}, {"my file,2.doc", "A"}};
  EXPECT_EQ(ParseAttributeListing(mattrib, "A:/DOCS/"), expected);
  EXPECT_EQ(ParseLabelLine({" Volume label is MYDISK     "}), "MYDISK");
  // The short form in brackets and the blanks at the end are dropped, while blanks inside the
  // label stay.
  EXPECT_EQ(ParseLabelLine({" Volume label is Ab c (abbr=AB C       )"}), "Ab c");
  EXPECT_EQ(ParseLabelLine({" Volume has no label"}), std::nullopt);
  EXPECT_EQ(ParseLabelLine({" Volume in drive A is MY DISK    ", " Volume Serial Number is 1"}),
            "MY DISK");
  EXPECT_EQ(ParseLabelLine({" Volume in drive : is Ab c (abbr=AB C       )"}), "Ab c");
  EXPECT_EQ(ParseLabelLine({" Volume in drive A has no label"}), std::nullopt);
}

}  // namespace
}  // namespace tapefront::tape
