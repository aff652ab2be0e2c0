// The Windows console's state while the program holds it: a screen buffer of its own at 80x25
// with the cursor hidden, the input in raw mode; lent to a command and taken back; given back.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/windows/cell_frame.h"
#include "console/windows/win32.h"

namespace tapefront {

class ConsoleBuffer {
 public:
  // Takes the console over; on failure returns why (not a console, too small).
  std::optional<std::string> TakeOver();
  bool TakenOver() const { return own_ != INVALID_HANDLE_VALUE; }
  HANDLE Input() const { return input_; }

  // Sizes the program's buffer to 80x25 again; false when the console cannot show that.
  bool Size80x25();
  // Writes the runs of `frame`; false when the console refused.
  bool Write(const CellFrame& frame, const std::vector<CellRun>& runs);

  // The command gets the buffer with the cursor shown at `row`, `column` (1-based), writing in
  // `attributes`, and the input in the mode the program found it in.
  void LendToCommand(int row, int column, std::uint16_t attributes);
  // Raw input and a hidden cursor again, keys typed meanwhile dropped; returns where the
  // command left the cursor (1-based row and column).
  std::pair<int, int> TakeBackFromCommand();

  // Restores the input mode, the screen buffer and the standard handles found at take-over.
  void GiveBack();

 private:
  void SetCursorShown(bool shown);
  void LendStandardHandles(bool lend);

  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE original_screen_ = INVALID_HANDLE_VALUE;
  HANDLE own_ = INVALID_HANDLE_VALUE;
  DWORD original_input_mode_ = 0;
  HANDLE original_output_ = nullptr;  // the standard handles found at take-over
  HANDLE original_error_ = nullptr;
};

}  // namespace tapefront
