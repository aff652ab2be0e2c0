// The Windows console's state while the program holds it: a screen buffer of its own at 80x25
// with the cursor hidden, the input in raw mode; handed over to a command and taken back; given
// back.
// A console with less room than 80x25 gets a buffer of its room, which it can draw without
// wrapping; a window on the buffer may be smaller still. The program asks how much is shown.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/windows/cell_frame.h"
#include "console/windows/win32.h"

namespace tapefront {

class ConsoleBuffer {
 public:
  // Takes the console over; on failure returns why (not a console, no 80x25 buffer).
  std::optional<std::string> TakeOver();
  bool TakenOver() const { return own_ != INVALID_HANDLE_VALUE; }
  HANDLE Input() const { return input_; }

  // Sizes the program's buffer to 80x25, or to the console's room where that is less, with the
  // window on all of it, and hides the cursor again; false when the console refused the size.
  bool FitBuffer();
  // Whether a buffer of `size` is what FitBuffer leaves now; the program's buffer when none is
  // given. The console's room changes with its font, the screen, or a pseudo-terminal's size.
  bool IsFitted(COORD size) const;
  bool IsFitted() const { return IsFitted(size_); }
  // The rows and columns of the model the window shows.
  std::pair<int, int> ShownSize() const;
  // Some consoles show the cursor again after the buffer or window changed size.
  void HideCursor() { SetCursorShown(false); }
  // Writes the runs of `frame`; false when the console refused.
  bool Write(const CellFrame& frame, const std::vector<CellRun>& runs);

  // The command gets the buffer with the cursor shown at `row`, `column` (1-based), writing in
  // `attributes`, and the input in the mode the program found it in.
  void HandOver(int row, int column, std::uint16_t attributes);
  // Raw input and a hidden cursor again; keys typed meanwhile stay in the input, as in a
  // keyboard buffer. Returns where the command left the cursor (1-based row and column).
  std::pair<int, int> TakeBack();

  // Restores the input mode, the screen buffer and the standard handles found at take-over.
  void GiveBack();

 private:
  void SetCursorShown(bool shown);
  // The largest window the console can show, up to 80x25.
  COORD Room() const;
  // A command's standard output and error to the program's buffer, and back to what they were.
  void HandOverStandardHandles();
  void TakeBackStandardHandles();

  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE original_screen_ = INVALID_HANDLE_VALUE;
  HANDLE own_ = INVALID_HANDLE_VALUE;
  DWORD original_input_mode_ = 0;
  COORD size_{kColumns, kRows};       // of the program's buffer
  HANDLE original_output_ = nullptr;  // the standard handles found at take-over
  HANDLE original_error_ = nullptr;
  std::array<CHAR_INFO, kRows * kColumns> cells_{};  // the frame in the console's own form
};

}  // namespace tapefront
