// Text from a tape in columns, and the progress line.
#include <gtest/gtest.h>

#include <clocale>

#include "tape/display_text.h"
#include "tape/layout.h"
#include "tape/progress.h"

namespace tapefront::tape {
namespace {

class TapeDisplayTest : public ::testing::Test {
 protected:
  // Text in UTF-8: the locale's character set on Linux; on Windows the program's own always.
  void SetUp() override {
#ifndef _WIN32
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
#endif
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
  }
};

TEST_F(TapeDisplayTest, WidthsAndVisibleControls) {
  const std::tuple<std::string, std::string, int> cases[] = {
      {"DISK01", "DISK01", 6},
      {"caf\xc3\xa9", "caf\xc3\xa9", 4},                            // é: one column
      {"\xe4\xb8\xad\xe6\x96\x87", "\xe4\xb8\xad\xe6\x96\x87", 4},  // 中文: two each
      {"a\nb\tc\x7f", "a^Jb^Ic^?", 9},
      {"bad \xff byte", "bad ? byte", 10},
  };
  for (const auto& [text, visible, width] : cases) {
    EXPECT_EQ(VisibleText(text), visible);
    EXPECT_EQ(DisplayWidth(VisibleText(text)), width) << visible;
    EXPECT_EQ(DisplayWidth(PadToWidth(VisibleText(text), 12)), 12) << visible;
  }
  EXPECT_EQ(KeepEnd("DOCS\\OLD\\ARCHIVE\\NOTE01.TXT", 13), "...NOTE01.TXT");
  EXPECT_EQ(KeepEnd("\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad", 6),
            "\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad");
  EXPECT_EQ(KeepEnd("\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad", 5), "...\xe4\xb8\xad");
}

TEST_F(TapeDisplayTest, ListAlignsLabelsByDisplayWidth) {
  std::vector<BackupEntry> backups(3);
  backups[0].label = "caf\xc3\xa9";
  backups[1].label = "\xe4\xb8\xad\xe6\x96\x87";
  backups[2].label = "two\nlines";
  for (BackupEntry& backup : backups) {
    backup.labelled = true;
    backup.date = "2026-12-21 05:00";
  }
  std::istringstream lines(ListingText(backups));
  std::vector<int> date_columns;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t date = line.find("2026-12-21");
    if (date != std::string::npos) date_columns.push_back(DisplayWidth(line.substr(0, date)));
  }
  ASSERT_EQ(date_columns.size(), 3u) << "a control character broke a line";
  EXPECT_EQ(date_columns[0], date_columns[1]);
  EXPECT_EQ(date_columns[0], date_columns[2]);
  EXPECT_NE(ListingText(backups).find("\"two^Jlines\""), std::string::npos);
}

TEST_F(TapeDisplayTest, ProgressLine) {
  const std::string line =
      FormatProgress("Reading", "DOCS\\REPORT.DOC", 512 * 1024, 2 * 1024 * 1024, 4.0, 80);
  EXPECT_EQ(line,
            "Reading DOCS\\REPORT.DOC   [#####...............]  25%  0.5 of 2.0 MB  "
            "0:12 left");
  EXPECT_EQ(DisplayWidth(line), 79);  // the last column free: no terminal wraps it
  // Before a second has gone by, or with nothing done yet, no time left is guessed.
  EXPECT_EQ(FormatProgress("Reading", "A", 1, 10, 0.5, 80).find("left"), std::string::npos);
  EXPECT_EQ(FormatProgress("Reading", "A", 0, 10, 3.0, 80).find("left"), std::string::npos);
  // Long and wide names keep their end; a narrow terminal still gets one line.
  const std::string wide(30, 'x');
  const std::string narrow =
      FormatProgress("Writing", "FOLDER\\" + wide + "\xe4\xb8\xad.TXT", 10, 10, 2.0, 64);
  EXPECT_EQ(DisplayWidth(narrow), 63);
  EXPECT_NE(narrow.find("\xe4\xb8\xad.TXT"), std::string::npos);
  EXPECT_NE(narrow.find("100%"), std::string::npos);
  EXPECT_NE(FormatProgress("Verifying", "", 0, 0, 0, 80).find("100%"), std::string::npos);
  EXPECT_EQ(FormatProgress("Reading", "A.TXT", 1, 2, 0, 20), "Reading [##########");
}

}  // namespace
}  // namespace tapefront::tape
