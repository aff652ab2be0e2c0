// Terminal modes with termios, screens and cursor with the terminal's own strings.
#include "console/posix/terminal_modes.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "console/posix/terminfo.h"

namespace tapefront {

void TerminalModes::Remember() {
  remembered_ = tcgetattr(STDIN_FILENO, &shell_) == 0;
  program_ = shell_;
  cfmakeraw(&program_);  // Ctrl-C and Ctrl-Z are keys here, not signals
  program_.c_cc[VMIN] = 1;
  program_.c_cc[VTIME] = 0;
  ReadSize();
}

void TerminalModes::TakeOver() {
  if (remembered_) tcsetattr(STDIN_FILENO, TCSADRAIN, &program_);
  // Cursor keys in their normal form, whatever an earlier program left; the line drawing set
  // enabled where the terminal needs that first.
  WriteOut(Capability("smcup") + Capability("rmkx") + Capability("civis") + Capability("enacs"));
  taken_over_ = true;
}

void TerminalModes::GiveBack() {
  if (!taken_over_) return;
  taken_over_ = false;
  WriteOut(Capability("sgr0") + Capability("rmkx") + Capability("cnorm") + Capability("rmcup"));
  if (remembered_) tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_);
}

void TerminalModes::LendToCommand() {
  WriteOut(Capability("cnorm"));
  if (remembered_) tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_);
}

void TerminalModes::TakeBackFromCommand() {
  if (remembered_) tcsetattr(STDIN_FILENO, TCSADRAIN, &program_);
  WriteOut(Capability("civis") + Capability("enacs"));  // the command may have changed the sets
}

void TerminalModes::ReadSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = Number("lines");
    columns_ = Number("cols");
  }
}

}  // namespace tapefront
