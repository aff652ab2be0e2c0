// The terminal's modes, screens and cursor: taken over at start, handed over to a command and
// taken back, given back at the end. Each change is undone on every way out, and undoing twice is
// harmless.
#pragma once

#include <termios.h>

#include <string>

namespace tapefront {

class TerminalModes {
 public:
  // Remembers the modes the shell left; call once the terminfo entry is loaded.
  void Remember();

  // Keys one at a time without echo or signals, the program's own screen, the cursor hidden.
  // False, with nothing written and errno telling why, when the modes cannot be set.
  [[nodiscard]] bool TakeOver();
  // The shell's modes and screen back, the cursor shown.
  void GiveBack();
  // The shell's modes and a visible cursor on the program's own screen, for a command.
  void HandOver();
  // The program's modes and hidden cursor again once the command has ended, and what the
  // command may have changed put right (except its screen and scroll region, which move the
  // cursor: see RegionRepair). False, with nothing written, when the modes cannot be set.
  [[nodiscard]] bool TakeBack();

  bool TakenOver() const { return taken_over_; }
  // What taking over writes on a terminal of `rows` rows; the terminfo entry must be loaded.
  static std::string TakeOverBytes(int rows);
  // Whether input that arrived in the shell's modes holds a line feed for each Enter.
  bool ShellTurnsEnterIntoLineFeed() const { return remembered_ && (shell_.c_iflag & ICRNL) != 0; }

  // The terminal's size, read again after a resize.
  void ReadSize();
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  std::string GiveBackBytes() const;

  termios shell_{};
  termios program_{};
  bool remembered_ = false;
  bool taken_over_ = false;
  int rows_ = 0;
  int columns_ = 0;
};

}  // namespace tapefront
