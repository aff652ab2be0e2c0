// The real tapefront.exe under wine in an 80x25 tmux pane, each screen compared cell by cell
// with the in-memory console's model after the same keys.
#include <gtest/gtest.h>

#include "console_session.h"
#include "program_fixture.h"

namespace tapefront::test_support {
namespace {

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
// the console given back.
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
}

}  // namespace
}  // namespace tapefront::test_support
