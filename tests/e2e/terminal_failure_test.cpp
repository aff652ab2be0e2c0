// Failures of the program's own calls on the terminal, injected one at a time with strace: each
// ends in a clear message and the terminal given back, never a wrong mode or a hang.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "reliability_fixture.h"

namespace tapefront::e2e {
namespace {

class TerminalFailureTest : public ReliabilityTest {
 protected:
  // tapefront under strace with `arguments` (its own process only, not the command's), its
  // standard error the terminal or, where `standard_error` names one, a file.
  TerminalSession& StartTraced(const std::vector<std::string>& arguments) {
    SessionOptions options;
    options.traced = true;
    // The leak check at the end of a sanitized build cannot work under a tracer.
    options.environment["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
    std::string line = "exec strace -qq";
    for (const std::string& argument : arguments) line += " " + argument;
    line += std::string(" ") + TAPEFRONT_BINARY;
    if (!standard_error.empty()) line += " 2>" + standard_error;
    options.command = {"/bin/sh", "-c", line};
    return Start(options);
  }

  // Runs `steps` once with the calls `syscall` traced, and gives the number that the
  // `occurrence`th of them with `marker` in its trace line has among all of them, as strace's
  // `when` counts.
  template <typename Steps>
  int CallNumber(const std::string& syscall, const std::string& marker, int occurrence,
                 Steps steps) {
    const std::string trace = (directory / "trace").string();
    TerminalSession& s = StartTraced({"-o", trace, "-e", "trace=" + syscall});
    steps(s);
    kill(s.Watched(), SIGTERM);
    s.Wait();
    std::ifstream lines(trace);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with(syscall + "(")) continue;
      ++number;
      if (line.find(marker) != std::string::npos && --occurrence == 0) return number;
    }
    ADD_FAILURE() << "no " << syscall << " call with " << marker;
    return 0;
  }

  // Runs `steps` with that call failing, and expects the end: exit code 1, `message` on the
  // terminal, and the terminal as the shell had it.
  template <typename Steps>
  void ExpectClearEnd(const std::string& inject, const std::string& message, Steps steps) {
    const termios fresh = FreshModes();
    TerminalSession& s = StartTraced({"-o", "/dev/null", "-e", "inject=" + inject});
    steps(s);
    EXPECT_EQ(s.Wait(), 1) << inject;
    const std::string report = "tapefront: " + message + ": Input/output error";
    EXPECT_NE(s.Output().find(report), std::string::npos) << inject;
    if (!standard_error.empty()) {
      std::ifstream file(standard_error);
      std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find(report), std::string::npos) << inject;
    }
    EXPECT_TRUE(SameModes(s.Modes(), fresh)) << inject;
    EXPECT_TRUE(s.CursorVisible()) << inject;
    EXPECT_FALSE(s.AltScreen()) << inject;
  }

  static void Nothing(TerminalSession&) {}
  void RunBackup(TerminalSession& s) {
    s.Send("\t\t");
    s.SendWithoutWaiting("\r");
    s.WaitUntil([&] {
      return !s.Running() || (s.Output().find("ran") != std::string::npos &&
                              s.Text(3, 10, 17) == "Wexmoor-" && FocusedBox() == "drive");
    });
  }
  static void TypeAKey(TerminalSession& s) { s.Send("x"); }

  std::string standard_error;
};

TEST_F(TerminalFailureTest, TheModesCannotBeSetAtTheTakeOverOrAfterACommand) {
  Command("echo ran; exit 0");
  const auto run_backup = [this](TerminalSession& s) { RunBackup(s); };
  const int take_over = CallNumber("ioctl", "TCSETSW", 1, Nothing);
  ExpectClearEnd("ioctl:error=EIO:when=" + std::to_string(take_over),
                 "the terminal's modes cannot be set", Nothing);
  // Taken over, lent to the command, taken back.
  const int take_back = CallNumber("ioctl", "TCSETSW", 3, run_backup);
  ExpectClearEnd("ioctl:error=EIO:when=" + std::to_string(take_back),
                 "the terminal's modes cannot be set", run_backup);
}

TEST_F(TerminalFailureTest, TheFirstPaintCannotBeWritten) {
  // The take-over's bytes, then the first paint.
  const int paint = CallNumber("write", "write(1,", 2, Nothing);
  ExpectClearEnd("write:error=EIO:when=" + std::to_string(paint),
                 "the terminal cannot be written to", Nothing);
}

// With standard error a file, the report is on the shell's screen as well.
TEST_F(TerminalFailureTest, TheFirstKeyCannotBeRead) {
  for (const bool to_file : {false, true}) {
    standard_error = to_file ? (directory / "errors").string() : "";
    const int key = CallNumber("read", "read(0,", 1, TypeAKey);
    ExpectClearEnd("read:error=EIO:when=" + std::to_string(key), "the keyboard cannot be read",
                   TypeAKey);
  }
}

TEST_F(TerminalFailureTest, TheWaitForTheCommandInterruptedAfterItsEnd) {
  // The first look finds the command running; the second, after its SIGCHLD ended the wait, is
  // interrupted.
  Command("sleep 0.3; echo done");
  TerminalSession& s = StartTraced({"-o", "/dev/null", "-e", "inject=wait4:error=EINTR:when=2"});
  s.Send("\t\t");
  s.SendWithoutWaiting("\r");
  ASSERT_TRUE(MainScreenBack());
  EXPECT_TRUE(s.Running());
}

}  // namespace
}  // namespace tapefront::e2e
