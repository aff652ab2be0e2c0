// The companion's portable checks: the disk's directory against what was staged, and messages
// wrapped for the screen.
#include <gtest/gtest.h>

#include "tape/disk_check.h"
#include "tape/message_text.h"

namespace tapefront::tape {
namespace {

// `mdir -a -/` of an image cut short: the folder DOCS is listed, but its entries cannot be read.
const std::vector<std::string> kCutListing = {
    " Volume in drive A has no label",
    " Volume Serial Number is 6652-DD74",
    "Directory for A:/",
    "",
    "BIG      BIN   1000000 2026-12-21   5:18 ",
    "DOCS         <DIR>     2026-12-21   5:18 ",
    "NOEXT                2 2026-12-21   5:18 ",
    "REPORT~1 DOC         3 2026-12-21   5:18  Report 1.doc",
    "        4 files           1 000 005 bytes",
    "                            454 656 bytes free",
};

TEST(TapeDiskCheckTest, ShortFilesAndUnreadFoldersAreFound) {
  // The padded name and extension are joined with a dot, NOEXT gets none, and where a long name
  // follows the time it replaces the short one: REPORT~1 DOC becomes Report 1.doc.
  const DiskDirectory directory = ParseDirectoryListing(kCutListing, "");
  const FileSizes expected = {{"BIG.BIN", 1000000}, {"NOEXT", 2}, {"Report 1.doc", 3}};
  EXPECT_EQ(directory.files, expected);
  EXPECT_EQ(directory.folders, std::set<std::string>{"DOCS"});

  Arguments arguments;
  arguments.subfolders = true;
  const FileSizes chosen = ChosenFiles(directory, arguments);
  // BIG.BIN is staged with 682,080 of its 1,000,000 bytes and NOEXT is missing, so both count as
  // short, while Report 1.doc agrees. DOCS is named as a folder but has no "Directory for" section
  // of its own, which makes it unread.
  const DiskCheck check =
      CheckStaged(directory, chosen, {{"BIG.BIN", 682080}, {"Report 1.doc", 3}}, true);
  ASSERT_EQ(check.short_files.size(), 2u);
  EXPECT_EQ(check.short_files[0].name, "BIG.BIN");
  EXPECT_EQ(check.short_files[0].read, 682080u);
  EXPECT_EQ(check.short_files[1].name, "NOEXT");  // not staged at all
  EXPECT_EQ(check.unread_folders, std::vector<std::string>{"DOCS"});
  const std::string told = DescribeUnread('A', check, false);
  EXPECT_NE(told.find("A:\\BIG.BIN (682,080 bytes of 1,000,000 bytes read)"), std::string::npos);
  EXPECT_NE(told.find("the folder A:\\DOCS"), std::string::npos) << told;
  // The 3 is the number of files chosen; the folder is counted apart, since nobody can tell how
  // many files it held.
  EXPECT_EQ(IncompleteNote(check, chosen.size()),
            "2 of 3 files could not be read whole and 1 folder could not be read");

  // With every file staged at its full size and the last argument false, the check passes although
  // DOCS was never listed.
  EXPECT_TRUE(CheckStaged(directory, chosen, expected, false).whole());
}

TEST(TapeDiskCheckTest, OnlyTheFolderAndPatternAsked) {
  const std::vector<std::string> listing = {
      "Directory for A:/DOCS",
      "",
      ".            <DIR>     2026-12-21   5:18 ",
      "A        TXT         5 2026-12-21   5:18 ",
      "B        DOC         6 2026-12-21   5:18 ",
      "OLD          <DIR>     2026-12-21   5:18 ",
      "Directory for A:/DOCS/OLD",
      "",
      "C        TXT         7 2026-12-21   5:18 ",
  };
  // Paths are kept relative to the folder asked for: DOCS itself becomes the empty name and
  // DOCS/OLD becomes OLD. `walked` holds the folders whose own section was in the listing, and the
  // "." entry adds nothing to it.
  const DiskDirectory directory = ParseDirectoryListing(listing, "DOCS");
  EXPECT_EQ(directory.walked, (std::set<std::string>{"", "OLD"}));
  Arguments arguments;
  arguments.pattern = "*.TXT";
  // The pattern drops B.DOC, and without subfolders C.TXT stays out although it matches; it comes
  // in once `subfolders` is set.
  EXPECT_EQ(ChosenFiles(directory, arguments), (FileSizes{{"A.TXT", 5}}));
  arguments.subfolders = true;
  EXPECT_EQ(ChosenFiles(directory, arguments), (FileSizes{{"A.TXT", 5}, {"OLD/C.TXT", 7}}));
}

// mdir writes short names in the locale's character set: a column is a character, not a byte.
TEST(TapeDiskCheckTest, ShortNamesOutsideAscii) {
  // The first short name fills its eight columns with ten bytes, since two of its letters take two
  // bytes each. Cutting at fixed byte offsets would shift the extension, the size and the long
  // name after it. The literal is split there because the C that follows would be read as part of
  // the hex escape.
  const std::vector<std::string> listing = {
      "Directory for A:/",
      "",
      "\xc3\x9cN\xc3\x8f"
      "COD~1 BIN    300000 2026-12-21   7:20  \xc3\x9cn\xc3\xaf code.bin",
      "\xc3\x84RGER    TXT         4 2026-12-21   7:20 ",
      "\xe2\x82\xacURO         <DIR>     2026-12-21   7:20 ",
  };
  const DiskDirectory directory = ParseDirectoryListing(listing, "");
  EXPECT_EQ(directory.files,
            (FileSizes{{"\xc3\x9cn\xc3\xaf code.bin", 300000}, {"\xc3\x84RGER.TXT", 4}}));
  EXPECT_EQ(directory.folders, std::set<std::string>{"\xe2\x82\xacURO"});
}

TEST(TapeMessageTextTest, WrappedAtWordsToFitTheScreen) {
  const std::pair<std::string, int> cases[] = {
      {"short", 80},
      {"TAPE.EXE: The tape /home/user/backups.tar ends in a damaged backup (cut off inside "
       "DOCS/REPORT.DOC) after 2 complete backups: run TAPE.EXE REPAIR.",
       80},
      {"a-word-longer-than-the-line-stands-alone and the rest follows", 20},
      {"first\nsecond line, kept as it was", 80},
  };
  for (const auto& [text, columns] : cases) {
    const std::string wrapped = WrapText(text, columns);
    std::string joined;
    std::size_t start = 0;
    // Takes the wrapped text apart at its line ends and joins the pieces with blanks, so that the
    // result can be compared with the original.
    for (std::size_t end; (end = wrapped.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = wrapped.substr(start, end - start);
      // A line must stay shorter than `columns`, at most 79 characters for 80, unless it is a
      // single word with no blank to break at.
      EXPECT_TRUE(line.size() < static_cast<std::size_t>(columns) || line.find(' ') == line.npos)
          << line;
      joined += line + " ";
    }
    joined += wrapped.substr(start);
    // The line ends already in the text are turned into blanks too, because the loop above cannot
    // tell them from those WrapText put in.
    std::string flat = text;
    for (char& c : flat) c = c == '\n' ? ' ' : c;
    EXPECT_EQ(joined, flat);  // only blanks became line ends
  }
  // "one two" takes 7 columns; with " three" it would take 13, which is over 10, so the break
  // falls before the last word and replaces its blank.
  EXPECT_EQ(WrapText("one two three", 10), "one two\nthree");
}

}  // namespace
}  // namespace tapefront::tape
