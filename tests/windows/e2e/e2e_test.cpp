// The real tapefront.exe under wine in an 80x25 tmux pane, each screen compared cell by cell
// with the in-memory console's model after the same keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/presentation.h"
#include "console/cp437.h"
#include "console/size_notice.h"
#include "console/utf8.h"
#include "console_session.h"
#include "program_fixture.h"

namespace tapefront::test_support {
namespace {

using namespace std::chrono_literals;

// Key presses as the console reports them, with the PC scan codes.
constexpr KeyPress kDownPress{VK_DOWN, 80, 0, ENHANCED_KEY};
constexpr KeyPress kUpPress{VK_UP, 72, 0, ENHANCED_KEY};
constexpr KeyPress kShiftTabPress{VK_TAB, 15, L'\t', SHIFT_PRESSED};
constexpr KeyPress kCtrlCPress{'C', 46, 3, LEFT_CTRL_PRESSED};
constexpr KeyPress kF1Press{VK_F1, 59, 0, 0};
constexpr KeyPress kTabPress{VK_TAB, 15, L'\t', 0};
constexpr KeyPress kEnterPress{VK_RETURN, 28, L'\r', 0};

// The model's screen after `keys`, with the command results scripted.
Screen ModelAfter(const std::vector<std::string>& keys,
                  const std::vector<CommandResult>& results = {}) {
  MemoryConsole model;
  for (const auto& result : results) model.ScriptCommandResult(result);
  RunProgramWith(model, keys);
  return model.screen();
}

// Tab, Tab and Enter from the first screen: the start box runs the backup command.
void StartTheBackup(ConsoleSession& session) {
  session.Inject(kTabPress);
  session.Inject(kTabPress);
  session.Inject(kEnterPress);
}

// A row of the model as the terminal shows it, without the blanks at its end; blinking cells in
// their shown or their hidden phase.
std::string ModelRowText(const Screen& model, int row, bool blink_hidden) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    const Cell& cell = model.At(row, column);
    text += cell.Blinks() && blink_hidden ? " " : Utf8(Cp437Glyph(cell.glyph).unicode);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Waits until the pane's first `rows` rows show the model's.
::testing::AssertionResult PaneShows(ConsoleSession& session, const Screen& model, int rows) {
  std::vector<std::string> pane;
  for (int tries = 0; tries < 100; ++tries) {
    pane = session.PaneRows();
    bool same = pane.size() >= static_cast<std::size_t>(rows);
    for (int row = 1; same && row <= rows; ++row) {
      const std::string& shown = pane[static_cast<std::size_t>(row - 1)];
      same = shown == ModelRowText(model, row, false) || shown == ModelRowText(model, row, true);
    }
    if (same) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(100ms);
  }
  auto failure = ::testing::AssertionFailure() << "the pane shows:";
  for (const std::string& row : pane) failure << "\n  |" << row;
  return failure;
}

class WindowsSessionTest : public ::testing::Test {
 protected:
  std::string Name() const {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
};

TEST_F(WindowsSessionTest, FirstScreenFocusRingAndDriveChoice) {
  ConsoleSession session(Name());
  ASSERT_TRUE(session.Started());
  std::vector<std::string> keys;
  ASSERT_TRUE(session.Shows(ModelAfter(keys))) << "the first screen";

  session.Inject(kDownPress);
  keys.push_back(kDown);
  ASSERT_TRUE(session.Shows(ModelAfter(keys))) << "drive B: chosen";
  session.Inject(kUpPress);
  session.Inject(kDownPress);
  keys.insert(keys.end(), {kUp, kDown});
  ASSERT_TRUE(session.Shows(ModelAfter(keys))) << "A: and back to B:";

  // Around the ring forwards with Tab, backwards with Shift-Tab; Ctrl-C (a key, as the console
  // delivers it in raw mode) and F1 have no use and change nothing.
  for (int box = 0; box < 4; ++box) {
    session.Inject(kTabPress);
    keys.push_back(kTab);
    ASSERT_TRUE(session.Shows(ModelAfter(keys))) << "Tab " << box + 1;
  }
  session.Inject(kShiftTabPress);
  session.Inject(kCtrlCPress);
  session.Inject(kF1Press);
  keys.insert(keys.end(), {kShiftTab, "\x03", kF1});
  ASSERT_TRUE(session.Shows(ModelAfter(keys))) << "Shift-Tab to the exit box";
}

TEST_F(WindowsSessionTest, LabelAndBackupThroughComspecThenTheRebuild) {
  ConsoleSession session(Name());
  ASSERT_TRUE(session.Started());
  session.Inject(kDownPress);
  session.Inject(kTabPress);
  session.Type(L"DISK01\u00e9");  // é: code page 437 byte 130
  std::vector<std::string> keys = {kDown, kTab};
  keys = keys + Keys("DISK01\x82");
  ASSERT_TRUE(session.Shows(ModelAfter(keys))) << "the label typed";

  session.Inject(kEnterPress);
  session.Inject(kEnterPress);
  keys.insert(keys.end(), {kEnter, kEnter});
  ASSERT_TRUE(session.Shows(ModelAfter(keys))) << "rebuilt after the backup";
  const std::vector<std::string> expected = {
      std::string("\"")
          .append(FakeComspec())
          .append("\" /C TAPE.EXE BACKUP B:\\*.* /s/a/T=\"DISK01\xc3\xa9\"")};
  EXPECT_EQ(session.ReceivedCommandLines(), expected);
}

TEST_F(WindowsSessionTest, AFailingCommandLeavesItsOutputAndTheNotice) {
  ConsoleSession session(Name(), {.fake_status = "0xC000013A"});
  ASSERT_TRUE(session.Started());
  StartTheBackup(session);
  std::vector<std::string> keys = {kTab, kTab, kEnter};
  const std::string notice =
      "The backup command ended with status 0xC000013A. Press any key to continue.";
  // The command's own line stays; the notice follows where it left the cursor.
  session.AwaitRowStart(2, notice);
  EXPECT_EQ(session.RowText(1), "fake backup" + std::string(69, ' '));
  EXPECT_EQ(session.RowText(2), notice + std::string(80 - notice.size(), ' '));

  session.Type(L"x");
  keys.push_back("x");
  ASSERT_TRUE(session.Shows(ModelAfter(keys, {{static_cast<int>(0xC000013Au), 0}})))
      << "rebuilt after the notice";
}

TEST_F(WindowsSessionTest, TheClosingScreenAndExitCodeZero) {
  ConsoleSession session(Name());
  ASSERT_TRUE(session.Started());
  session.Inject(kShiftTabPress);
  session.Inject(kEnterPress);
  const std::vector<std::string> keys = {kShiftTab, kEnter};
  ASSERT_TRUE(session.Shows(ModelAfter(keys))) << "the closing screen";
  session.Type(L"y");
  EXPECT_EQ(session.ExitCode(), 0);
}

// An interpreter that cannot be started is fatal: the report where the output stood, a key, and
// the console given back, where the report follows once more with the interpreter and the
// system's reason.
TEST_F(WindowsSessionTest, AnInterpreterThatCannotStartIsReported) {
  ConsoleSession session(Name(), {.comspec = "Z:\\nowhere\\missing.exe"});
  ASSERT_TRUE(session.Started());
  StartTheBackup(session);
  const std::string report = "Illegal function call in RunCommand";
  const std::string hit_any_key = "Hit any key to return to system";
  session.AwaitRowStart(4, hit_any_key);
  EXPECT_EQ(session.RowText(2).substr(0, report.size()), report);
  EXPECT_EQ(session.RowText(4).substr(0, hit_any_key.size()), hit_any_key);
  // Keys typed during the report's short pause are discarded: press until one is taken.
  std::optional<int> exit_code;
  for (int tries = 0; tries < 20 && !exit_code; ++tries) {
    session.Type(L"q");
    exit_code = session.ExitCode(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(exit_code, 1);
  const std::vector<std::string> pane = session.PaneRows();
  const std::string reason_start = "tapefront: COMSPEC=Z:\\nowhere\\missing.exe: ";
  const auto report_row = std::find(pane.begin(), pane.end(), "tapefront: " + report);
  ASSERT_NE(report_row, pane.end());
  ASSERT_NE(report_row + 1, pane.end());
  EXPECT_TRUE(report_row[1].starts_with(reason_start) && report_row[1].size() > reason_start.size())
      << report_row[1];
}

// Typed a key at a time, slower than the cursor mark blinks: the label keeps the field's colours
// on the terminal, not only in the console buffer. Wine's terminal output loses the background
// of the cells after one whose foreground equals its background.
TEST_F(WindowsSessionTest, ALabelTypedSlowlyKeepsTheFieldsColoursOnTheTerminal) {
  ConsoleSession session(Name());
  ASSERT_TRUE(session.Started());
  session.Inject(kTabPress);
  const std::string label = "ABCDEFGHIJKLMNOPQRST";
  for (char c : label) {
    session.Type(std::wstring(1, static_cast<wchar_t>(c)));
    std::this_thread::sleep_for(250ms);
  }
  const std::vector<std::string> keys = std::vector<std::string>{kTab} + Keys(label);
  ASSERT_TRUE(session.Shows(ModelAfter(keys)));
  EXPECT_TRUE(session.Blinks(11, 48)) << "the cursor mark after the label";
  const std::vector<int> backgrounds = session.PaneBackgrounds(11);
  ASSERT_GE(backgrounds.size(), 67u);
  for (int column = 28; column <= 67; ++column)  // the field: light grey, as 0x70 is shown
    EXPECT_EQ(backgrounds[column - 1], 7) << "row 11, column " << column;
}

// Typed ahead while the backup runs, as into a keyboard buffer: the keys wait for the program.
TEST_F(WindowsSessionTest, KeysTypedDuringTheBackupStayForTheProgram) {
  ConsoleSession session(Name(), {.hold_command = true});
  ASSERT_TRUE(session.Started());
  StartTheBackup(session);
  for (int tries = 0; tries < 100 && !session.CommandStarted(); ++tries)
    std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(session.CommandStarted());
  session.Inject(kDownPress);
  session.Inject(kTabPress);
  session.Type(L"xy");
  session.Inject(kEnterPress);
  session.ReleaseCommand();
  ASSERT_TRUE(session.Shows(ModelAfter({kTab, kTab, kEnter, kDown, kTab, "x", "y", kEnter})));
}

// A terminal too small for the console: the notice, cut to its width, instead of rows wrapped
// into each other; keys only ring the bell (which wine does not pass on to the terminal) and
// Ctrl-C ends tapefront as it ends a Windows program. The size is the terminal's when wine
// starts: wine does not follow a pane resized later.
TEST_F(WindowsSessionTest, AConsoleTooSmallShowsTheNoticeUntilCtrlC) {
  ConsoleSession session(Name(), {.pane_columns = 40, .pane_rows = 10});
  ASSERT_TRUE(session.Started());
  const std::vector<std::string> notice =
      SizeNoticeLines(ModelAfter({}), ProgramPresentation(), "console", 10, 40);
  ASSERT_TRUE(session.AwaitPaneStart(notice.front()));
  session.Inject(kTabPress);
  session.Inject(kDownPress);
  ASSERT_TRUE(session.InputTaken());
  std::vector<std::string> rows = session.PaneRows();
  rows.resize(notice.size());
  EXPECT_EQ(rows, notice);
  session.Inject(kCtrlCPress);
  EXPECT_EQ(session.ExitCode(), 0xC000013A & 0xFF);  // the exit status as the shell has it
}

// A console window made smaller than the screen, as a user drags it: the notice, keys refused,
// and the screen as it was once the window is large enough again.
TEST_F(WindowsSessionTest, AWindowMadeTooSmallAndLargeAgain) {
  ConsoleSession session(Name());
  ASSERT_TRUE(session.Started());
  const Screen first = ModelAfter({});
  ASSERT_TRUE(session.Shows(first));
  session.SetWindow(10, 40);
  const std::vector<std::string> notice =
      SizeNoticeLines(first, ProgramPresentation(), "console", 10, 40);
  session.AwaitRowStart(1, notice.front());
  for (std::size_t row = 0; row < notice.size(); ++row) {
    const std::string text = session.RowText(static_cast<int>(row) + 1);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), notice[row]);
  }
  session.Inject(kTabPress);
  session.Inject(kDownPress);
  ASSERT_TRUE(session.InputTaken());
  std::this_thread::sleep_for(200ms);
  session.SetWindow(kRows, kColumns);
  ASSERT_TRUE(session.Shows(first));
}

// In 80x24 every screen but one with a label on row 25 fits: the terminal shows the model's rows
// 1-24, none lost at the top, none drawn twice.
TEST_F(WindowsSessionTest, An80x24TerminalShowsEveryScreenThatFits) {
  ConsoleSession session(Name(), {.pane_rows = 24});
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(PaneShows(session, ModelAfter({}), 24)) << "the first screen";
  session.Inject(kTabPress);
  ASSERT_TRUE(PaneShows(session, ModelAfter({kTab}), 24)) << "the label box";
  session.Inject(kShiftTabPress);
  session.Inject(kShiftTabPress);
  session.Inject(kEnterPress);
  ASSERT_TRUE(PaneShows(session, ModelAfter({kTab, kShiftTab, kShiftTab, kEnter}), 24))
      << "the closing screen";
}

// Some consoles show the cursor again when the buffer changes size: after each resize it is
// hidden again, and the buffer is 80x25 again.
TEST_F(WindowsSessionTest, TheCursorIsHiddenAgainAfterAResize) {
  ConsoleSession session(Name());
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.Shows(ModelAfter({})));
  session.ShowCursorAndResizeBuffer();
  EXPECT_TRUE(session.BufferIs80x25WithCursorHidden());
  EXPECT_TRUE(session.Shows(ModelAfter({})));
}

}  // namespace
}  // namespace tapefront::test_support
