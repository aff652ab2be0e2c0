// The companion's words, its DOS wildcards and its reading of tar's listing.
#include <gtest/gtest.h>

#include "tape/arguments.h"
#include "tape/tape.h"

namespace tapefront::tape {
namespace {

using Words = std::vector<std::string>;

struct ParseCase {
  Words words = {};
  // What the parse gives: the error's start, or the backup's fields.
  std::string error = {};
  char drive = 'A';
  std::string folder = {};
  std::string pattern = "*.*";
  bool subfolders = false;
  bool append = false;
  std::string label = {};
};

TEST(TapeArgumentsTest, WordsAndSwitches) {
  const ParseCase cases[] = {
      // The front end's line, as its splitter delivers it.
      {{"BACKUP", R"(A:\*.*)", "/s/a/T=DISK01"}, "", 'A', "", "*.*", true, true, "DISK01"},
      {{"BACKUP", R"(B:\*.*)", "/s/a/T="}, "", 'B', "", "*.*", true, true, ""},
      // Either case, switches apart, a label with blanks, slashes and shell text.
      {{"backup", R"(b:\*.*)", "/S", "/A", "/t=my disk"},
       "",
       'B',
       "",
       "*.*",
       true,
       true,
       "my disk"},
      {{"BACKUP", "A:", "/T=AC/DC $(touch x)"},
       "",
       'A',
       "",
       "*.*",
       false,
       false,
       "AC/DC $(touch x)"},
      {{"BACKUP", R"(a:\DOCS\SUB\*.TXT)"}, "", 'A', "DOCS/SUB", "*.TXT"},
      {{"BACKUP", "a:/DOCS/"}, "", 'A', "DOCS", "*.*"},
      {{"BACKUP", "A:\\", "/T=" + std::string(40, 'x')},
       "",
       'A',
       "",
       "*.*",
       false,
       false,
       std::string(40, 'x')},
      // Refused, with exit status 2 and the usage.
      {{}, "no command"},
      {{"RESTORE"}, "unknown command RESTORE"},
      {{"BACKUP"}, "BACKUP needs the disk"},
      {{"BACKUP", R"(A:\*.*)", "/s/x/T=a"}, "unknown switch /x"},
      {{"BACKUP", R"(A:\*.*)", "/T"}, "unknown switch /T"},
      {{"BACKUP", R"(A:\*.*)", "/s/"}, "incomplete switch"},
      {{"BACKUP", R"(\*.*)"}, "the disk to back up must start"},
      {{"BACKUP", "A:", "B:"}, "BACKUP reads one disk"},
      {{"BACKUP", "A:", "/T=" + std::string(41, 'x')}, "the label is longer than 40"},
      {{"LIST", "now"}, "LIST takes no more words"},
  };
  for (const ParseCase& c : cases) {
    std::string joined;
    for (const auto& word : c.words) joined += word + " ";
    SCOPED_TRACE(joined);
    const ParsedArguments parsed = ParseArguments(c.words);
    if (!c.error.empty()) {
      EXPECT_FALSE(parsed.arguments);
      EXPECT_EQ(parsed.error.substr(0, c.error.size()), c.error);
      continue;
    }
    ASSERT_TRUE(parsed.arguments) << parsed.error;
    const Arguments& a = *parsed.arguments;
    EXPECT_EQ(a.command, Command::kBackup);
    EXPECT_EQ(a.drive, c.drive);
    EXPECT_EQ(a.folder, c.folder);
    EXPECT_EQ(a.pattern, c.pattern);
    EXPECT_EQ(a.subfolders, c.subfolders);
    EXPECT_EQ(a.append, c.append);
    EXPECT_EQ(a.label, c.label);
  }
  EXPECT_EQ(ParseArguments({"list"}).arguments->command, Command::kList);
  EXPECT_EQ(ParseArguments({"/?"}).arguments->command, Command::kHelp);
}

TEST(TapeArgumentsTest, DosWildcards) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"README", "*.*", true},          {"FILE.TXT", "*.txt", true},
      {"file.txt", "*.TXT", true},      {"FILE.TXT2", "*.TXT", false},
      {"NOTES", "*.TXT", false},        {"NOTES", "NOTES.*", true},
      {"DATA1.DAT", "DATA?.DAT", true}, {"DATA10.DAT", "DATA?.DAT", false},
      {"my file.doc", "MY*.DOC", true}, {"A.B.C", "*.C", true},
  };
  for (const auto& [name, pattern, matches] : cases)
    EXPECT_EQ(MatchesPattern(name, pattern), matches) << name << " " << pattern;
}

TEST(TapeListingTest, OneBackupPerArchive) {
  const std::vector<std::string> lines = {
      "block 0: V--------- 0/0               0 2026-12-21 00:29 DISK 01--Volume Header--",
      "block 1: -rw-r--r-- 0/0               6 2026-12-21 00:29 FILE.TXT",
      "block 3: drwxr-xr-x 0/0               0 2026-12-21 00:29 SUB/",
      "block 4: -rw-r--r-- 0/0            1000 2026-12-21 00:29 SUB/my file.txt",
      "block 7: ** Block of NULs **",
      "block 8: ** Block of NULs **",
      "block 20: V--------- 0/0               0 2026-12-22 10:00 --Volume Header--",
      "block 21: ** Block of NULs **",
      "block 40: -rw-r--r-- 0/0               5 2026-12-23 11:00 plain.txt",
      "block 42: ** End of File **",
  };
  const std::vector<BackupEntry> backups = ParseListing(lines);
  ASSERT_EQ(backups.size(), 3u);
  EXPECT_EQ(backups[0].label, "DISK 01");
  EXPECT_EQ(backups[0].date, "2026-12-21 00:29");
  EXPECT_EQ(backups[0].files, 2);
  EXPECT_EQ(backups[0].bytes, 1006u);
  EXPECT_TRUE(backups[1].labelled);
  EXPECT_EQ(backups[1].label, "");
  EXPECT_EQ(backups[1].files, 0);
  EXPECT_FALSE(backups[2].labelled);  // an archive written by hand, without a label
  EXPECT_EQ(backups[2].files, 1);
}

}  // namespace
}  // namespace tapefront::tape
