// What a user's terminal and hands bring: every bell, characters beyond the code page, the label
// in the locale's character set, keys typed while the command runs, and a command's output that
// scrolls with what is written after it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e_fixture.h"
#include "fake_log.h"

namespace tapefront::e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const std::string kCtrlLeft = "\x1b[1;5D";

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST_F(EndToEndTest, EveryRefusedKeyAndEveryBellRings) {
  TerminalSession& s = Start();
  s.Send(kTab);
  int bells = s.Bells();
  // Each rewrite of the label performs each Ctrl-G in it.
  const std::pair<std::string, int> rewrites[] = {
      {"\x07", 1}, {"\x07", 2}, {kBackspace, 1}, {kBackspace, 0}};
  for (const auto& [key, rung] : rewrites) {
    s.Send(key);
    EXPECT_EQ(s.Bells(), bells += rung);
  }
  // Typed ahead: F1, a character the code page lacks, a modified key; each rings once.
  s.Send(kF1 + "€" + kCtrlLeft);
  EXPECT_EQ(s.Bells(), bells += 3);
  // The glyphs of Enter, Tab, Backspace and Ctrl-A are refused, not taken for those keys.
  s.Send("♪○◘☺");
  EXPECT_EQ(s.Bells(), bells += 4);
  EXPECT_EQ(Field(), "_" + std::string(39, ' '));
  EXPECT_EQ(FocusedBox(), "label");
  s.Send("é");
  EXPECT_EQ(Field(), "é_" + std::string(38, ' '));

  // A terminal's own string for Ctrl-Left, from its terminfo entry.
  SessionOptions rxvt;
  rxvt.term = "rxvt-unicode";
  Start(rxvt);
  session->Send(kTab);
  bells = session->Bells();
  session->Send("\x1bOd");
  EXPECT_EQ(session->Bells(), bells + 1);
  EXPECT_EQ(Field(), "_" + std::string(39, ' '));
}

// A paste arrives marked, in pieces, and is text for the label: line ends neither move the focus
// nor start the backup, whatever is refused rings once; elsewhere it does nothing.
TEST_F(EndToEndTest, APasteIsTextForTheLabelAndNothingElsewhere) {
  const std::string start = "\x1b[200~";
  const std::string end = "\x1b[201~";
  TerminalSession& s = Start();
  EXPECT_TRUE(s.ModeOn("2004"));
  s.Send(start + "B\t\r" + end);
  EXPECT_EQ(FocusedBox(), "drive");
  EXPECT_EQ(s.Text(11, 10, 10), "►");
  s.Send(kTab);
  int bells = s.Bells();
  s.SendWithoutWaiting(start + "ONE\r\nT");
  s.Send("W\x1b");  // the end, and the paste's key, wait for the rest
  s.Send("[201");
  EXPECT_EQ(Field(), "_" + std::string(39, ' '));
  s.Send("~" + start + "O€\t" + end);
  EXPECT_EQ(Field(), "ONETWO_" + std::string(33, ' '));
  EXPECT_EQ(s.Bells(), bells += 2);  // one for each paste that held a refused character
  EXPECT_EQ(FocusedBox(), "label");
  // A large paste fills the label and rings once.
  s.Send(start + std::string(200000, 'x') + end);
  EXPECT_EQ(Field(), "ONETWO" + std::string(34, 'x'));
  EXPECT_EQ(s.Bells(), bells + 1);
  s.Send("\x1b[Z\x1b[Z\r");
  s.SendWithoutWaiting("x");
  EXPECT_EQ(s.Wait(), 0);
  EXPECT_FALSE(s.ModeOn("2004"));
  EXPECT_FALSE(fs::exists(log));  // no backup ran
}

// Shift with the grey cursor and editing keys gives the codes of the keys alone, in the forms of
// xterm and of rxvt, whose Shift-Home comes from its terminfo entry.
TEST_F(EndToEndTest, ShiftWithCursorAndEditingKeysActsAsTheKeyAlone) {
  struct Case {
    const char* term;
    std::string down, up, home;
  };
  const Case cases[] = {{"xterm-256color", "\x1b[1;2B", "\x1b[1;2A", "\x1b[1;2H"},
                        {"rxvt-unicode", "\x1b[b", "\x1b[a", "\x1b[7$"}};
  for (const Case& c : cases) {
    SessionOptions options;
    options.term = c.term;
    TerminalSession& s = Start(options);
    s.Send(c.down);
    EXPECT_EQ(s.Text(12, 10, 10), "►") << c.term;
    s.Send(c.up);
    EXPECT_EQ(s.Text(11, 10, 10), "►") << c.term;
    s.Send(kTab);
    const int bells = s.Bells();
    s.Send(c.home);  // an extended key: refused in the label with the bell
    EXPECT_EQ(s.Bells(), bells + 1) << c.term;
  }
}

struct LocaleCase {
  const char* name;
  std::string locale;
  bool comspec;
  std::string typed;  // as the terminal sends it
  Args received;
};

// The label is held in code page 437; a program here gets it in the locale's set, with its
// control bytes as they were typed.
TEST_F(EndToEndTest, TheLabelReachesTheProgramInTheLocaleCharset) {
  const LocaleCase cases[] = {
      {"UTF-8", "C.UTF-8", false, "é\x01ß", {"BACKUP", R"(A:\*.*)", "/s/a/T=é\x01ß"}},
      {"UTF-8 through COMSPEC",
       "C.UTF-8",
       true,
       "Ñ",
       {"/C", R"(TAPE.EXE BACKUP A:\*.* /s/a/T="Ñ")"}},
      // ASCII has no é or ß: their code page bytes stay as they are.
      {"ASCII", "C", false, "\xe9\x01\xdf", {"BACKUP", R"(A:\*.*)", "/s/a/T=\x82\x01\xe1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log);
    SessionOptions options;
    options.locale = c.locale;
    if (c.comspec) options.environment["COMSPEC"] = (directory / "TAPE.EXE").string();
    Start(options);
    session->Send(kTab + c.typed + kTab);
    session->SendWithoutWaiting(kEnter);
    ASSERT_TRUE(MainScreenBack());
    EXPECT_EQ(test_support::ReadFakeLog(log), std::vector<Args>{c.received});
  }
}

// What the command did not read stays for the program afterwards, Enter included.
TEST_F(EndToEndTest, KeysTypedWhileTheCommandRunsStayForTheProgram) {
  const fs::path started = directory / "started";
  const fs::path go = directory / "go";
  Command("touch '" + started.string() + "'; while [ ! -e '" + go.string() +
          "' ]; do sleep 0.02; done");
  TerminalSession& s = Start();
  s.Send(kTab + kTab);
  s.SendWithoutWaiting(kEnter);
  ASSERT_TRUE(s.WaitUntil([&] { return fs::exists(started); }));
  s.SendWithoutWaiting(kDown + kTab + "xy" + kEnter);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::ofstream{go};
  ASSERT_TRUE(s.WaitUntil([&] { return FocusedBox() == "start"; }));
  s.WaitQuiet();
  EXPECT_EQ(s.Text(12, 10, 10), "►");
  EXPECT_EQ(Field(), "xy" + std::string(38, ' '));
}

struct ScrollCase {
  const char* name;
  std::string script;
  std::vector<std::string> rows;  // rows 1-25 as a console shows them, trimmed
};

// The notice after a failed command is written at the last row: the model scrolls, and what the
// command left on the terminal scrolls with it.
TEST_F(EndToEndTest, ACommandsOutputScrollsWithTheNoticeAfterIt) {
  const std::string notice = "The backup command ended with status 3. Press any key to continue.";
  std::vector<std::string> full;  // 24 lines, the cursor left on row 25
  for (int line = 2; line <= 24; ++line) full.push_back("line " + std::to_string(line));
  full.push_back("");
  full.push_back(notice);
  std::vector<std::string> partial;  // a last line without its line end, on row 24
  for (int line = 2; line <= 23; ++line) partial.push_back("line " + std::to_string(line));
  partial.push_back("line 24" + notice);
  partial.push_back("");
  partial.push_back("");
  const ScrollCase cases[] = {
      {"24 lines", "i=1; while [ $i -le 24 ]; do echo \"line $i\"; i=$((i+1)); done; exit 3", full},
      {"23 lines and one unfinished",
       "i=1; while [ $i -le 23 ]; do echo \"line $i\"; i=$((i+1)); done; printf 'line 24'; exit 3",
       partial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Command(c.script);
    TerminalSession& s = Start();
    s.Send(kTab + kTab);
    s.SendWithoutWaiting(kEnter);
    ASSERT_TRUE(s.WaitUntil([&] {
      for (int row = 1; row <= 25; ++row) {
        if (s.Text(row).find(notice) != std::string::npos) return true;
      }
      return false;
    }));
    s.WaitQuiet();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Trimmed(s.Text(row)), c.rows[row - 1]) << row;
  }
}

}  // namespace
}  // namespace tapefront::e2e
