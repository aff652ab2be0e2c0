// The companion's words, its DOS wildcards and its reading of tar's listing.
#include <gtest/gtest.h>

#include "tape/arguments.h"
#include "tape/tape.h"

namespace tapefront::tape {
namespace {

using Words = std::vector<std::string>;

// A parse in one line: the backup's fields, or the start of the error.
std::string Described(const ParsedArguments& parsed) {
  // A failed parse has no arguments to read, so this must come before the dereference below.
  if (!parsed.arguments) return "error: " + parsed.error;
  const Arguments& a = *parsed.arguments;
  std::string text = std::string(1, a.drive) + ": folder=" + a.folder + " pattern=" + a.pattern;
  if (a.subfolders) text += " /s";
  if (a.append) text += " /a";
  if (a.partial) text += " /p";
  // The label comes last and unquoted, so whatever it contains, blanks and slashes included, runs
  // to the end of the text.
  return text + " label=" + a.label;
}

TEST(TapeArgumentsTest, WordsAndSwitches) {
  const std::string forty(40, 'x');
  // One word may hold several switches, but /T= takes everything up to the end of its word: in
  // "/s/a/T=DISK01" the label is DISK01, and in "/T=AC/DC" the slash belongs to the label. A disk
  // without a pattern means *.*, and the folder loses its outer slashes. Forty characters are the
  // longest label accepted; the same label with one more x is refused.
  const std::pair<Words, std::string> cases[] = {
      // The front end's line, as its splitter delivers it.
      {{"BACKUP", R"(A:\*.*)", "/s/a/T=DISK01"}, "A: folder= pattern=*.* /s /a label=DISK01"},
      {{"BACKUP", R"(B:\*.*)", "/s/a/T="}, "B: folder= pattern=*.* /s /a label="},
      // Either case, switches apart, a label with blanks, slashes and shell text.
      {{"backup", R"(b:\*.*)", "/S", "/A", "/t=my disk"},
       "B: folder= pattern=*.* /s /a label=my disk"},
      {{"BACKUP", "A:", "/T=AC/DC $(touch x)"}, "A: folder= pattern=*.* label=AC/DC $(touch x)"},
      {{"BACKUP", R"(a:\DOCS\SUB\*.TXT)"}, "A: folder=DOCS/SUB pattern=*.TXT label="},
      {{"BACKUP", "a:/DOCS/"}, "A: folder=DOCS pattern=*.* label="},
      {{"BACKUP", "A:\\", "/T=" + forty}, "A: folder= pattern=*.* label=" + forty},
      {{"BACKUP", "A:", "/s/a/p/T=FAILING"}, "A: folder= pattern=*.* /s /a /p label=FAILING"},
      // Refused, with exit status 2 and the usage.
      {{}, "error: no command"},
      {{"ERASE"}, "error: unknown command ERASE"},
      {{"BACKUP"}, "error: BACKUP needs the disk"},
      {{"BACKUP", R"(A:\*.*)", "/s/x/T=a"}, "error: unknown switch /x"},
      {{"BACKUP", R"(A:\*.*)", "/T"}, "error: unknown switch /T"},
      {{"BACKUP", R"(A:\*.*)", "/s/"}, "error: incomplete switch"},
      {{"BACKUP", R"(\*.*)"}, "error: the disk to back up must start"},
      {{"BACKUP", "A:", "B:"}, "error: BACKUP reads one disk"},
      {{"BACKUP", "A:", "/T=" + forty + "x"}, "error: the label is longer than 40"},
      {{"LIST", "now"}, "error: LIST takes no more words"},
      {{"REPAIR", "A:"}, "error: REPAIR takes no more words"},
  };
  for (const auto& [words, expected] : cases) {
    const std::string described = Described(ParseArguments(words));
    // Errors are given only by their beginning, so the result is cut to the length expected before
    // the comparison.
    EXPECT_EQ(described.substr(0, expected.size()), expected) << words.size();
    // For a parse that succeeds, a matching beginning is not enough: an extra switch or a longer
    // label would go unnoticed, so the whole text must agree.
    if (expected.rfind("error: ", 0) != 0) {
      EXPECT_EQ(described, expected);
    }
  }
  // Described leaves out the command, so it is checked here, along with words in lower and mixed
  // case.
  EXPECT_EQ(ParseArguments({"list"}).arguments->command, Command::kList);
  EXPECT_EQ(ParseArguments({"Repair"}).arguments->command, Command::kRepair);
  EXPECT_EQ(ParseArguments({"/?"}).arguments->command, Command::kHelp);
}

TEST(TapeArgumentsTest, DosWildcards) {
  // As in DOS, *.* also matches a name without a dot, and NOTES.* matches plain NOTES. The pattern
  // has to cover the whole name, so *.TXT does not take FILE.TXT2. A ? stands for one character,
  // so DATA?.DAT does not take DATA10.DAT, while a * may run across dots, as in A.B.C.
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
  // Three archives with NUL blocks between them: one with a label, one whose label is empty and
  // that holds no files, and one that starts directly with a file. Two NUL blocks in a row must
  // not produce an empty backup.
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
  // Stops the test if the number is wrong, since the checks below index the entries.
  ASSERT_EQ(backups.size(), 3u);
  EXPECT_EQ(backups[0].label, "DISK 01");
  EXPECT_EQ(backups[0].date, "2026-12-21 00:29");
  EXPECT_EQ(backups[0].files, 2);
  // 6 + 1000 bytes from the two files; the line for the folder SUB/ adds to neither count.
  EXPECT_EQ(backups[0].bytes, 1006u);
  // `labelled` tells an empty label from none at all, as `label` alone could not.
  EXPECT_TRUE(backups[1].labelled);
  EXPECT_EQ(backups[1].label, "");
  EXPECT_EQ(backups[1].files, 0);
  EXPECT_FALSE(backups[2].labelled);  // an archive written by hand, without a label
  EXPECT_EQ(backups[2].files, 1);
}

}  // namespace
}  // namespace tapefront::tape
