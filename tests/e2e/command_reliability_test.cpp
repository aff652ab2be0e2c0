// While the backup command runs and after it: the keyboard signals, a hang-up, a command that
// takes the terminal's foreground, and what a command leaves on the terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "reliability_fixture.h"

namespace tapefront::e2e {
namespace {

using CommandReliabilityTest = ReliabilityTest;

TEST_F(CommandReliabilityTest, KeyboardSignalsGoToTheCommand) {
  struct Case {
    const char* script;
    const char* keys;    // Ctrl-C or Ctrl-\, as the terminal turns them into signals
    const char* notice;  // empty: the backup counts as done
  };
  const Case cases[] = {
      {"trap 'exit 0' INT; echo ready; while :; do sleep 0.1; done", "\x03", ""},
      {"trap 'exit 0' QUIT; echo ready; while :; do sleep 0.1; done", "\x1c", ""},
      {"echo ready; while :; do sleep 0.1; done", "\x03", "was ended by signal 2."},
      {"echo ready; while :; do sleep 0.1; done", "\x1c", "was ended by signal 3."},
  };
  for (const Case& c : cases) {
    Command(c.script);
    TerminalSession& s = Start();
    ASSERT_TRUE(StartBackup(s, "ready")) << c.script;
    s.SendWithoutWaiting(c.keys);
    if (*c.notice != '\0') {
      // The terminal driver writes echo's line end after its text and drops output not yet read
      // when Ctrl-C flushes it, so the notice may follow "ready" on row 1.
      ASSERT_TRUE(s.WaitUntil([&] {
        return (s.Text(1) + s.Text(2)).find(c.notice) != std::string::npos;
      })) << c.script;
      s.SendWithoutWaiting("x");
    }
    ASSERT_TRUE(MainScreenBack()) << c.script;
    EXPECT_TRUE(s.Running()) << c.script;
    s.Send("\tok");
    EXPECT_EQ(s.Text(11, 28, 30), "ok_") << c.script;
  }
}

TEST_F(CommandReliabilityTest, ACommandThatTakesTheForegroundAndDies) {
  // As a shell script with job control does; the program leads the session, as under xterm -e.
  Command(R"(perl -MPOSIX -e '$SIG{TTOU} = "IGNORE"; setpgid(0, 0);
    tcsetpgrp(0, $$) or die "tcsetpgrp: $!"; print "took the terminal\n"')");
  const termios fresh = FreshModes();
  SessionOptions options;
  options.session_leader = true;
  TerminalSession& s = Start(options);
  ASSERT_TRUE(StartBackup(s, "took the terminal"));
  ASSERT_TRUE(MainScreenBack());
  s.Send("\tok\r");
  EXPECT_EQ(s.Text(11, 28, 30), "ok ");
  EXPECT_EQ(s.At(16, 32).color, 12);  // Enter in the label box moved the focus on
  EXPECT_EQ(s.ProcessState(), 'S');   // asleep in its key wait, not spinning
  kill(s.pid(), SIGTERM);
  EXPECT_EQ(s.Wait(), 128 + SIGTERM);
  EXPECT_TRUE(SameModes(s.Modes(), fresh));
  EXPECT_FALSE(s.AltScreen());
}

TEST_F(CommandReliabilityTest, AHangUpDuringTheCommandReachesIt) {
  // "Insert tape, press Enter", retried whatever the read says, with a child now and then.
  Command("echo 'Insert tape, press Enter'; while :; do read answer || sleep 0.2; done");
  for (const bool close_terminal : {false, true}) {
    const termios fresh = FreshModes();
    TerminalSession& s = Start();
    ASSERT_TRUE(StartBackup(s, "Insert tape"));
    if (close_terminal) {
      s.Close();
    } else {
      kill(s.pid(), SIGHUP);
    }
    EXPECT_EQ(s.Wait(), 128 + SIGHUP) << close_terminal;
    EXPECT_TRUE(GroupGone(s.pid()))
        << "a process of the program's group still runs, close " << close_terminal;
    if (!close_terminal) {
      EXPECT_TRUE(SameModes(s.Modes(), fresh));
      EXPECT_FALSE(s.AltScreen());
      EXPECT_TRUE(s.CursorVisible());
    }
  }
}

TEST_F(CommandReliabilityTest, AnEndingSignalWaitsForTheCommand) {
  Command("echo started; sleep 0.5; echo finished");
  TerminalSession& s = Start();
  ASSERT_TRUE(StartBackup(s, "started"));
  kill(s.pid(), SIGTERM);
  EXPECT_EQ(s.Wait(), 128 + SIGTERM);
  EXPECT_NE(s.Output().find("finished"), std::string::npos);
  EXPECT_FALSE(s.AltScreen());
}

TEST_F(CommandReliabilityTest, WhatACommandLeavesIsPutRight) {
  // The shell's screen, a scroll region with origin mode, line drawing in G1 shifted in,
  // insert mode, mouse, focus and paste reports, keypad and cursor keys, colours.
  Command(R"(printf '\033[?1049l\033[5;10r\033[?6h\033)0\016\033[4h\033[?1000h\033[?1006h')"
          R"(; printf '\033[?1004h\033[?2004h\033=\033[?1h\033[31;47m'; exit 0)");
  TerminalSession& s = Start();
  const std::string first = Screen(s);
  s.Send("\t\t");
  s.SendWithoutWaiting("\r");
  ASSERT_TRUE(MainScreenBack());
  EXPECT_TRUE(s.AltScreen());
  EXPECT_EQ(Screen(s), first);
  for (const char* mode : {"1000", "1006", "1004", "1"}) {
    EXPECT_FALSE(s.ModeOn(mode)) << mode;
  }
  EXPECT_TRUE(s.ModeOn("2004"));  // the program's own: a paste comes marked
  s.Send("\x1b[Z\r");             // to the exit box, and out
  s.SendWithoutWaiting("x");
  EXPECT_EQ(s.Wait(), 0);
  EXPECT_FALSE(s.AltScreen());
  // The shell then writes thirty lines: they must scroll the whole terminal.
  std::string lines;
  for (int n = 1; n <= 30; ++n) lines += "\r\nline" + std::to_string(n);
  s.ShowAsShell(lines);
  EXPECT_EQ(s.Text(25, 1, 6), "line30");
}

// A shell command that prints `bytes` as they are.
std::string PrintfOf(const std::string& bytes) {
  std::string script = "printf '";
  for (const unsigned char byte : bytes) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "\\%03o", byte);
    script += octal;
  }
  return script + "'; exit 0";
}

// Each mode a command may leave, by one printf, put right by the program after the command: the
// screen rebuilt exactly, and the repair written after what the command left.
TEST_F(CommandReliabilityTest, EachModeACommandLeavesIsPutRight) {
  struct Case {
    const char* name;
    std::string left;    // what the command prints
    std::string repair;  // what must follow it
    const char* term = "xterm-256color";
  };
  const Case cases[] = {
      {"modifyOtherKeys", "\x1b[>4;2m", "\x1b[>4m"},
      {"newline mode", "\x1b[20h", "\x1b[20l"},
      {"left and right margins", "\x1b[?69h\x1b[10;30s", "\x1b[?69l"},
      {"local echo", "\x1b[12l", "\x1b[12h"},
      {"keyboard locked", "\x1b[2h", "\x1b[2l"},
      {"8-bit controls", "\x1b G", "\x1b F"},
      {"reverse screen", "\x1b[?5h", "\x1b[?5l"},
      {"palette", "\x1b]4;4;rgb:ff/00/00\x07", "\x1b]104\x07"},
      {"autowrap off, no smam", "\x1b[?7l", "\x1b[?7h", "tmux-256color"},
      {"autowrap off, no smam", "\x1b[?7l", "\x1b[?7h", "screen-256color"},
  };
  for (const Case& c : cases) {
    Command(PrintfOf(c.left));
    SessionOptions options;
    options.term = c.term;
    TerminalSession& s = Start(options);
    const std::string first = Screen(s);
    const std::size_t first_output = s.Output().size();
    s.Send("\t\t");
    s.SendWithoutWaiting("\r");
    ASSERT_TRUE(MainScreenBack()) << c.name;
    EXPECT_EQ(Screen(s), first) << c.name;
    const std::size_t left_at = s.Output().find(c.left, first_output);
    ASSERT_NE(left_at, std::string::npos) << c.name;
    EXPECT_NE(s.Output().find(c.repair, left_at + c.left.size()), std::string::npos) << c.name;
    // The command got the terminal without bracketed paste, which the program has on again.
    const std::size_t paste_off = s.Output().rfind("\x1b[?2004l", left_at);
    EXPECT_TRUE(paste_off != std::string::npos && paste_off > first_output) << c.name;
    EXPECT_TRUE(s.ModeOn("2004")) << c.name;
    // The terminal's own palette is never reset at start, only after a command.
    EXPECT_EQ(s.Output().substr(0, first_output).find("\x1b]104"), std::string::npos) << c.name;
    s.Send("\x1b[Z\r");
    s.SendWithoutWaiting("x");
    EXPECT_EQ(s.Wait(), 0) << c.name;
    // The shell after the program wraps its lines again.
    s.ShowAsShell("\x1b[H\x1b[2J" + std::string(85, 'w'));
    EXPECT_EQ(s.Text(2, 1, 6), "wwwww ") << c.name;
  }
}

// tapefront alone in an 80x25 tmux pane, on a tmux server of its own.
class TmuxPane {
 public:
  TmuxPane(const std::string& socket, const std::string& command) : socket_(socket) {
    Tmux("-f /dev/null new-session -d -x 80 -y 25 '" + command + "'");
  }
  ~TmuxPane() {
    Tmux("kill-server");
    // tmux leaves the server's socket behind.
    std::system(("rm -f \"${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/" + socket_ + "\"").c_str());
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  void Keys(const std::string& keys) { Tmux("send-keys " + keys); }
  // Waits until the pane shows `text` and not `gone`, or the time runs out; says which.
  bool WaitFor(const std::string& text, const std::string& gone) {
    for (int tries = 0; tries < 250; ++tries) {
      const std::string shown = Capture();
      if (shown.find(text) != std::string::npos && shown.find(gone) == std::string::npos)
        return true;
      usleep(20000);
    }
    return false;
  }
  std::string Capture() {
    std::string shown;
    if (FILE* pane = popen(("tmux -L " + socket_ + " capture-pane -p").c_str(), "r")) {
      char buffer[4096];
      for (std::size_t count; (count = fread(buffer, 1, sizeof buffer, pane)) > 0;)
        shown.append(buffer, count);
      pclose(pane);
    }
    return shown;
  }

 private:
  void Tmux(const std::string& arguments) {
    EXPECT_EQ(std::system(("tmux -L " + socket_ + " " + arguments).c_str()), 0) << arguments;
  }
  std::string socket_;
};

// A control string a command leaves open would swallow everything after it in tmux: the rebuilt
// screen, the cursor hide and the cursor query.
TEST_F(CommandReliabilityTest, AStringACommandLeavesOpenIsEndedFirst) {
  const std::pair<const char*, const char*> strings[] = {
      {"device control", "\\033Pq"},
      {"operating system command", "\\033]0;title"},
      {"application program command", "\\033_x"},
      {"privacy message", "\\033^x"},
  };
  int pane_number = 0;
  for (const auto& [name, left] : strings) {
    Command(std::string("printf 'ran\\n") + left + "'; sleep 0.3; exit 0");
    TmuxPane pane(
        "tapefront-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++pane_number),
        "env PATH=" + directory.string() + ":/usr/bin:/bin LANG=C.UTF-8 " + TAPEFRONT_BINARY);
    ASSERT_TRUE(pane.WaitFor("Wexmoor-", "ran")) << name;
    pane.Keys("Tab Tab Enter");
    ASSERT_TRUE(pane.WaitFor("ran", "Wexmoor-")) << name;
    EXPECT_TRUE(pane.WaitFor("Wexmoor-", "ran")) << name << "\n" << pane.Capture();
  }
}

}  // namespace
}  // namespace tapefront::e2e
