// Terminal modes with termios, screens and cursor with the terminal's own strings.
#include "console/posix/terminal_modes.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "console/posix/signal_exit.h"
#include "console/posix/signals.h"
#include "console/posix/terminal_repair.h"
#include "console/posix/terminfo.h"
#include "console/screen.h"

namespace tapefront {
namespace {

// Waits until the output is out, unless an ending signal comes first; false when the modes
// cannot be set.
bool SetModes(const termios& modes) {
  const EndingSignalsOpen ending;
  while (tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// A size the terminal does not report: the environment's, else the console's own.
int SizeFromEnvironment(const char* name, int console_size) {
  const char* value = std::getenv(name);
  const int size = value != nullptr ? std::atoi(value) : 0;
  return size > 0 ? size : console_size;
}

}  // namespace

void TerminalModes::Remember() {
  remembered_ = tcgetattr(STDIN_FILENO, &shell_) == 0;
  program_ = shell_;
  cfmakeraw(&program_);  // Ctrl-C and Ctrl-Z are keys here, not signals
  program_.c_cc[VMIN] = 1;
  program_.c_cc[VTIME] = 0;
  ReadSize();
}

std::string TerminalModes::TakeOverBytes(int rows) {
  // Whatever an earlier program left (a scroll region, cursor keys in application form) is put
  // right, and the line drawing set enabled where the terminal needs that first (enacs); the
  // screen is repainted next. Pasted text comes marked, so that it is never taken for keys.
  return Capability("smcup") + ModesRepair() + RegionRepair(rows) + BracketedPasteOn() +
         Capability("civis");
}

bool TerminalModes::TakeOver() {
  if (remembered_ && !SetModes(program_)) return false;
  taken_over_ = true;
  PrepareGiveBack(remembered_ ? &shell_ : nullptr, GiveBackBytes());
  WriteOut(TakeOverBytes(rows_));
  return true;
}

void TerminalModes::GiveBack() {
  if (!taken_over_) return;
  WriteOut(GiveBackBytes());  // a failure reported from here gives back again, to the end
  taken_over_ = false;
  if (remembered_) SetModes(shell_);
  ForgetGiveBack();
}

// The shell gets its scroll region, modes and screen back. Leaving the program's screen puts
// the cursor back; without one of its own it is kept where it is (saving it otherwise would
// overwrite what entering that screen saved, where a terminal keeps one saved cursor). The
// program's screen is cleared in the terminal's default colours first: where it was the shell's
// own (a terminal that has no alternate screen, or ignores it) that is what the shell finds.
std::string TerminalModes::GiveBackBytes() const {
  const std::string leave_screen = Capability("rmcup");
  const std::string region = leave_screen.empty()
                                 ? Capability("sc") + RegionRepair(rows_) + Capability("rc")
                                 : RegionRepair(rows_);
  return EndOpenString() + region + ModesRepair() + Capability("clear") + Capability("cnorm") +
         leave_screen;
}

void TerminalModes::HandOver() {
  WriteOut(BracketedPasteOff() + Capability("cnorm"));
  if (remembered_) SetModes(shell_);
}

bool TerminalModes::TakeBack() {
  if (remembered_ && !SetModes(program_)) return false;
  // A string the command left open is ended before anything else; the palette goes back to the
  // terminal's own only here, as a command may have changed it and the program never does.
  WriteOut(EndOpenString() + ModesRepair() + Capability("oc") + BracketedPasteOn() +
           Capability("civis"));
  return true;
}

void TerminalModes::ReadSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = winsize{};
  // 0 means unknown.
  rows_ = size.ws_row > 0 ? size.ws_row : SizeFromEnvironment("LINES", kRows);
  columns_ = size.ws_col > 0 ? size.ws_col : SizeFromEnvironment("COLUMNS", kColumns);
  if (taken_over_) PrepareGiveBack(remembered_ ? &shell_ : nullptr, GiveBackBytes());
}

}  // namespace tapefront
