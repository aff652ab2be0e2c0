// Handing the terminal over to a command and taking it back, in the order things happen: the
// screen shown and the cursor placed, the shell's modes, the keyboard signals; then, once the
// command has ended, the signals, the foreground, a hang-up meanwhile, the program's modes, the
// keys typed meanwhile and where the command left the cursor.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <deque>

#include "console/posix/locale_text.h"
#include "console/posix/process.h"
#include "console/posix/signal_exit.h"
#include "console/posix/signals.h"
#include "console/posix/terminal_console.h"
#include "console/posix/terminal_repair.h"
#include "console/posix/terminfo.h"

namespace tapefront {
namespace {

using Clock = std::chrono::steady_clock;

// How long a terminal may take to report the cursor position after a command.
constexpr int kCursorReportWaitMs = 200;
// The alternate screen's mode in the form every terminal with one knows.
constexpr int kAlternateScreenMode = 1047;

// Makes the program's process group the terminal's foreground again when a command took it
// (by tcsetpgrp) and did not give it back; a shell that took it back after a stop keeps it.
void TakeBackForeground() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground < 0 || foreground == getpgrp() || foreground == getpgid(getppid())) return;
  sigset_t terminal_output, previous;
  sigemptyset(&terminal_output);
  sigaddset(&terminal_output, SIGTTOU);
  sigprocmask(SIG_BLOCK, &terminal_output, &previous);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

CommandResult TerminalConsole::Run(std::string_view line) {
  // The model holds the line in code page 437; the programs here read the locale's set.
  return RunCommandLine(InLocaleCharset(line), screen(), *this);
}

// The command writes on the screen just shown, in the current colours, with the cursor at the
// output position and the terminal in the mode the shell left it in.
void TerminalConsole::HandOver() {
  presenter_.HandOver(screen());
  modes_.HandOver();
  HandOverSignals();
}

void TerminalConsole::TakeBack() {
  TakeBackSignals();
  TakeBackForeground();
  // As a shell's job would, the command has had its hang-up; now it is our turn.
  if (HangUpDuringCommand()) EndFromSignal(128 + SIGHUP);
  if (!modes_.TakeBack()) TerminalCallFailed("the terminal's modes cannot be set");
  KeepKeysTypedMeanwhile();
  AskCursorPosition();
}

// What the command did not read stays for the program, as in a keyboard buffer. It was typed in
// the shell's modes, where Enter may have become a line feed.
void TerminalConsole::KeepKeysTypedMeanwhile() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  char buffer[4096];
  while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0) {
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) return;
    std::string typed(buffer, static_cast<std::size_t>(count));
    if (modes_.ShellTurnsEnterIntoLineFeed()) std::replace(typed.begin(), typed.end(), '\n', '\r');
    pending_ += typed;
  }
}

// Output goes on where the command left the cursor, so the terminal is asked where that is, and
// whether the program's own screen is still the one shown.
void TerminalConsole::AskCursorPosition() {
  cursor_report_.reset();
  own_screen_shown_.reset();
  decoder_.ExpectCursorReport(true);
  const std::string enter_own_screen = Capability("smcup");
  // Some terminals answer for the older mode of the same screen (1047) only.
  std::string questions;
  if (const int mode = PrivateModeSetBy(enter_own_screen); mode > 0) {
    questions = "\x1b[?" + std::to_string(mode) + "$p";
    if (mode != kAlternateScreenMode)
      questions += "\x1b[?" + std::to_string(kAlternateScreenMode) + "$p";
  }
  WriteOut(questions + "\x1b[6n");
  const auto deadline = Clock::now() + std::chrono::milliseconds(kCursorReportWaitMs);
  std::deque<std::string> keys_meanwhile;
  while (!cursor_report_ && Clock::now() < deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    ReadInput(static_cast<int>(left.count()));
    while (auto key = NextKey()) keys_meanwhile.push_back(std::move(*key));
  }
  decoder_.ExpectCursorReport(false);
  ready_keys_ = std::move(keys_meanwhile);
  // A program run as the command may have left our screen; entering it again where the terminal
  // says it still shows it might clear it. A scroll region or origin mode the command left is
  // undone, which moves the cursor home.
  std::string repair = own_screen_shown_.value_or(false) ? std::string() : enter_own_screen;
  repair += RegionRepair(modes_.Rows());
  if (cursor_report_)
    repair += Parameterised("cup", cursor_report_->first - 1, cursor_report_->second - 1);
  WriteOut(repair);
  if (!cursor_report_) {
    presenter_.Invalidate();
    return;
  }
  const auto [row, column] = *cursor_report_;
  screen().PlaceOutput(row, column);
  presenter_.ForeignOutput(screen(), row, column);
}

}  // namespace tapefront
