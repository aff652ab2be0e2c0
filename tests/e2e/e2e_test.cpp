// The built program in a real terminal emulator: what the user sees and what the backup
// program receives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "e2e_fixture.h"
#include "fake_log.h"

namespace tapefront::e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Rows and columns count from 1 and both ends of a range are included. Colors gives one
// hexadecimal digit per cell, so 'B' is the colour that At reports as 11, and 'C' is 12.
TEST_F(EndToEndTest, TheFirstScreen) {
  TerminalSession& s = Start();
  EXPECT_TRUE(s.AltScreen());
  EXPECT_FALSE(s.CursorVisible());
  // Columns 8 to 72 are 65 cells: two corners and 63 dashes. The dash takes several bytes in
  // UTF-8, so a loop repeats it instead of the string constructor that repeats a single char.
  EXPECT_EQ(
      s.Text(2, 8, 72), "┌" + [] {
        std::string line;
        for (int i = 0; i < 63; ++i) line += "─";
        return line;
      }() + "┐");
  EXPECT_EQ(s.Text(3, 10, 70), "Wexmoor-Stacks Utility for Colorado Memory Systems Tape Drive");
  EXPECT_EQ(s.Text(10, 7, 15), "│ Drive │");
  EXPECT_EQ(s.Text(11, 7, 15), "│  ► A: │");
  EXPECT_EQ(s.Text(10, 42, 53), "Volume Label");
  EXPECT_EQ(s.Text(16, 30, 39), "│ Start  │");
  EXPECT_EQ(s.Text(17, 55, 65), "│   DOS   │");
  EXPECT_EQ(s.Colors(3, 8, 72), std::string(65, 'B'));
  // Colour 12 frames the box with the focus, here the drive box; the label box and the exit box
  // below are still in 11.
  EXPECT_EQ(s.Colors(9, 7, 15), std::string(9, 'C'));
  EXPECT_EQ(s.Colors(9, 26, 69), std::string(44, 'B'));
  EXPECT_EQ(s.Colors(16, 30, 39), "BBBBBBBBBB");
  EXPECT_EQ(s.Colors(15, 55, 65), std::string(11, 'B'));
  EXPECT_EQ(s.At(11, 10).color, 14);
  // The label field is columns 28 to 67, 40 cells of black on light grey, even while it is empty.
  for (int column = 28; column <= 67; ++column) {
    EXPECT_EQ(s.At(11, column).color, 0);
    EXPECT_EQ(s.At(11, column).background, 7);
  }
  for (int row : {1, 7, 14, 20, 25}) {
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(s.At(row, column).background, 1) << row;
  }
  EXPECT_EQ(FocusedBox(), "drive");
}

// Four boxes form the ring, so step % 4 picks the expected one. Sixteen Tabs make four whole laps
// and end on the drive box again, which is why the way back begins with the exit box.
TEST_F(EndToEndTest, TheFocusRingBothWays) {
  Start();
  const char* forwards[] = {"label", "start", "exit", "drive"};
  for (int step = 0; step < 16; ++step) {
    session->Send(kTab);
    ASSERT_EQ(FocusedBox(), forwards[step % 4]) << "Tab " << step + 1;
  }
  const char* backwards[] = {"exit", "start", "label", "drive"};
  for (int step = 0; step < 8; ++step) {
    session->Send(kShiftTab);
    ASSERT_EQ(FocusedBox(), backwards[step % 4]) << "Shift-Tab " << step + 1;
  }
}

// Drive A: is on row 11 and B: on row 12. The steps run in one session, each from where the last
// one ended: letters choose in either case, a second Down stays on 12 and a second Up on 11
// instead of wrapping, and F1 changes nothing.
TEST_F(EndToEndTest, TheDriveChoice) {
  Start();
  const std::pair<std::string, int> steps[] = {{"B", 12},   {"a", 11}, {kDown, 12},
                                               {kDown, 12}, {kUp, 11}, {kUp, 11},
                                               {"b", 12},   {kF1, 12}, {"A", 11}};
  for (const auto& [key, row] : steps) {
    session->Send(key);
    EXPECT_EQ(session->Text(row, 10, 10), "►");
    EXPECT_EQ(session->At(row, 10).color, 14);
    // The other row must have lost its mark, so that exactly one drive shows as chosen.
    EXPECT_EQ(session->Text(row == 11 ? 12 : 11, 10, 10), " ");
  }
  EXPECT_EQ(FocusedBox(), "drive");
}

// The field is 40 cells wide and the blinking underscore is the cursor, so an empty label reads as
// the underscore and 39 blanks, and "ab" as two letters, the underscore and 37 blanks.
TEST_F(EndToEndTest, TheLabelTypedCorrectedAndFilled) {
  Start();
  session->Send(kTab);
  EXPECT_EQ(Field(), "_" + std::string(39, ' '));
  EXPECT_TRUE(session->At(11, 28).blink);
  session->Send("abc");
  session->Send(kBackspace);
  EXPECT_EQ(Field(), "ab_" + std::string(37, ' '));
  EXPECT_TRUE(session->At(11, 30).blink);
  EXPECT_FALSE(session->At(11, 31).blink);
  const int bells = session->Bells();
  session->Send(kBackspace + kBackspace + kBackspace);  // the third one beeps
  EXPECT_EQ(session->Bells(), bells + 1);
  // The label is empty again after the erasing, so exactly 40 characters fit and leave no cell for
  // the cursor. The 41st is refused with the second bell since the count was taken.
  session->Send(std::string(40, 'x'));
  EXPECT_EQ(Field(), std::string(40, 'x'));
  session->Send("y");
  EXPECT_EQ(Field(), std::string(40, 'x'));
  EXPECT_EQ(session->Bells(), bells + 2);
  session->Send(kTab);
  EXPECT_EQ(FocusedBox(), "start");
  EXPECT_EQ(session->At(10, 42).color, 11);
}

TEST_F(EndToEndTest, ALoneEscapeIsAKeyOfItsOwn) {
  Start();
  session->Send(kTab);
  session->SendWithoutWaiting("\x1b");
  // Escape is a character of the label: it shows as its code page glyph once the wait is over.
  ASSERT_TRUE(session->WaitUntil([&] { return session->At(11, 28).glyph == U'←'; },
                                 std::chrono::milliseconds(500)));
  session->Send("\x1b[A");  // Up right after is a whole key again, refused with the bell
  // One glyph, the cursor and 38 blanks make up the 40 cells. Had the arrow sequence been taken
  // apart, its bracket and letter would stand in the label too.
  EXPECT_EQ(Field(), "←_" + std::string(38, ' '));
}

// One run of the backup: whether COMSPEC is set, the keys typed in the drive box, the label typed,
// and the arguments the fake program must log.
struct BackupCase {
  const char* name;
  bool comspec;
  std::string drive_keys;
  std::string label;
  Args received;
};

// Without COMSPEC the program gets separate arguments, and the label's blanks and shell characters
// stay inside the last one. With COMSPEC it gets /C and one command line, in which the label
// stands in quotes, even when it is empty.
TEST_F(EndToEndTest, TheBackupLineReachesTheProgramExactly) {
  const BackupCase cases[] = {
      {"path, empty label", false, "", "", {"BACKUP", R"(A:\*.*)", "/s/a/T="}},
      {"path, B: and blanks",
       false,
       kDown,
       "my Disk 1",
       {"BACKUP", R"(B:\*.*)", "/s/a/T=my Disk 1"}},
      {"path, shell text stays text",
       false,
       "",
       "$(touch pwned);`id`&x",
       {"BACKUP", R"(A:\*.*)", "/s/a/T=$(touch pwned);`id`&x"}},
      {"comspec, empty label", true, "", "", {"/C", R"(TAPE.EXE BACKUP A:\*.* /s/a/T="")"}},
      {"comspec, B: and a label",
       true,
       "b",
       "DISK01",
       {"/C", R"(TAPE.EXE BACKUP B:\*.* /s/a/T="DISK01")"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log grows with each run, so it is removed to leave a single entry to compare for each
    // case.
    fs::remove(log);
    SessionOptions options;
    // The fake TAPE.EXE plays the command interpreter as well, so what is logged is what an
    // interpreter would be given.
    if (c.comspec) options.environment["COMSPEC"] = (directory / "TAPE.EXE").string();
    Start(options);
    session->Send(c.drive_keys + kTab);
    session->Send(c.label + kTab);
    session->SendWithoutWaiting(kEnter);
    ASSERT_TRUE(MainScreenBack());
    EXPECT_EQ(test_support::ReadFakeLog(log), std::vector<Args>{c.received});
    // Had a shell run the label, touch would have made this file in the directory the command ran
    // in, so both the test's directory and the current one are checked.
    EXPECT_FALSE(fs::exists(directory / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
  }
}

// The drive and label chosen before the first backup must survive it, on the screen and in the
// second command line. The focus does not stay: it is back on the drive box after each backup, so
// a single Tab at the end reaches the label.
TEST_F(EndToEndTest, TheRebuildAfterABackupAndASecondRun) {
  Start();
  session->Send(kDown + kTab + "Vol 7" + kTab);
  session->SendWithoutWaiting(kEnter);
  ASSERT_TRUE(MainScreenBack());
  EXPECT_EQ(session->Text(12, 10, 10), "►");
  EXPECT_EQ(Field(), "Vol 7" + std::string(35, ' '));
  EXPECT_EQ(session->At(15, 30).color, 11);
  EXPECT_FALSE(session->CursorVisible());
  // Shift-Tab to the exit box, Shift-Tab to the start-backup box, Enter: the same line again.
  session->Send(kShiftTab + kShiftTab);
  EXPECT_EQ(FocusedBox(), "start");
  session->SendWithoutWaiting(kEnter);
  ASSERT_TRUE(MainScreenBack());
  const Args line = {"BACKUP", R"(B:\*.*)", "/s/a/T=Vol 7"};
  // Both runs are in the log, and the second must equal the first.
  EXPECT_EQ(test_support::ReadFakeLog(log), (std::vector<Args>{line, line}));
  session->Send(kTab);
  EXPECT_EQ(FocusedBox(), "label");
}

TEST_F(EndToEndTest, AFailedBackupIsReportedUntilAKey) {
  SessionOptions options;
  options.environment["FAKE_STATUS"] = "3";
  Start(options);
  session->Send(kTab + kTab);
  session->SendWithoutWaiting(kEnter);
  const std::string notice = "The backup command ended with status 3. Press any key to continue.";
  ASSERT_TRUE(session->WaitUntil([&] {
    // The wait accepts the notice on any row; its exact place, row 2 below the command's own
    // output, is checked once the screen is quiet.
    for (int row = 1; row <= 25; ++row) {
      if (session->Text(row).find(notice) != std::string::npos) return true;
    }
    return false;
  }));
  session->WaitQuiet();
  EXPECT_EQ(session->Text(1, 1, 15), "fake backup of ");  // what the command wrote stays readable
  EXPECT_EQ(session->Text(2, 1, static_cast<int>(notice.size())), notice);
  // No box has the focus, as the main screen must not come back before the key.
  EXPECT_EQ(FocusedBox(), "");
  session->SendWithoutWaiting(kUp);
  ASSERT_TRUE(MainScreenBack());
  EXPECT_EQ(session->Text(11, 10, 10), "►");  // the key only dismissed the notice
}

TEST_F(EndToEndTest, TheWayOut) {
  // A letter, an arrow and a function key stand for "any key"; the last two arrive as several
  // bytes. Each needs a new session, as the program ends on it.
  for (const std::string& last_key : {std::string("q"), kUp, kF1}) {
    Start();
    session->Send(kShiftTab);
    session->Send(kEnter);
    TerminalSession& s = *session;
    EXPECT_EQ(s.Text(1, 30, 48), "Thank you for using");
    EXPECT_EQ(s.Colors(1, 30, 48), std::string(19, 'B'));
    EXPECT_EQ(s.Text(2, 6, 6), "┌");
    EXPECT_EQ(s.Colors(2, 6, 72), std::string(67, '9'));
    EXPECT_EQ(s.Colors(3, 8, 70), std::string(63, 'C'));
    EXPECT_EQ(s.At(3, 6).color, 9);
    EXPECT_EQ(s.At(4, 72).color, 9);
    EXPECT_EQ(s.Text(4, 28, 46), "All rights reserved");
    EXPECT_EQ(s.Text(5, 72, 72), "┘");
    EXPECT_EQ(s.Text(19, 1, 76),
              "DISCLAIMER:  Harnewbrook Software shall not be liable for loss of data, loss");
    EXPECT_EQ(s.Colors(20, 1, 74), std::string(74, 'B'));
    EXPECT_EQ(s.Text(23, 1, 21), "PRESS ANY KEY TO EXIT");
    EXPECT_EQ(s.Colors(23, 1, 21), std::string(21, 'C'));
    EXPECT_TRUE(s.At(23, 1).blink);
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(s.At(10, column).background, 0);
    s.SendWithoutWaiting(last_key);
    EXPECT_EQ(s.Wait(), 0);
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_FALSE(s.AltScreen());
    // Leaving the alternate screen brings back what the terminal showed before the program
    // started.
    EXPECT_EQ(s.Text(1, 1, 7), "shell$ ");
  }
}

// With eight colours, a bright one has to be sent as its dark partner plus bold: colour 11 is 3
// with bold, since bright colours are 8 higher. Light grey, 7, is not a bright colour, so the
// label field must not turn bold.
TEST_F(EndToEndTest, EightColourTerminalsShowBrightAsBold) {
  SessionOptions options;
  options.term = "xterm";
  TerminalSession& s = Start(options);
  EXPECT_EQ(s.Text(3, 10, 17), "Wexmoor-");
  EXPECT_TRUE(s.At(3, 10).bold);
  EXPECT_EQ(s.At(3, 10).color, 11);
  EXPECT_EQ(s.At(9, 7).color, 12);
  EXPECT_EQ(s.At(11, 10).color, 14);
  EXPECT_EQ(s.At(11, 28).background, 7);
  EXPECT_FALSE(s.At(11, 28).bold);
  s.Send(kTab);
  EXPECT_TRUE(s.At(11, 28).blink);
}

// Some terminals draw lines only once their line set is enabled ("enacs").
TEST_F(EndToEndTest, ASingleByteLocaleStillDrawsLines) {
  // The C locale has no line characters, so the corners and edges expected here can only come from
  // the terminal's own line drawing set, which these terminal types switch on in different ways.
  SessionOptions options;
  options.locale = "C";
  const std::string terms[] = {"xterm-256color", "screen", "vt100", "tmux-256color"};
  for (const std::string& term : terms) {
    options.term = term;
    TerminalSession& s = Start(options);
    EXPECT_EQ(s.Text(9, 7, 15), "┌───────┐") << term;
    EXPECT_EQ(s.Text(13, 7, 15), "└───────┘") << term;
    EXPECT_EQ(s.Text(3, 10, 17), "Wexmoor-") << term;
    EXPECT_EQ(s.Output().find("\xc3"),
              std::string::npos);  // no UTF-8 written to a non-UTF-8 terminal
  }
}

}  // namespace
}  // namespace tapefront::e2e
