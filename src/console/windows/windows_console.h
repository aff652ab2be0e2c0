// The console on Windows: takes it over, shows the model by difference, blinks by a timer while
// blinking cells are shown, puts up the size notice while the window is too small, reads and
// maps key events, lends the console to a command, and gives it back at the end, on a fatal
// report and when the console is closed.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "console/console_interface.h"
#include "console/windows/cell_frame.h"
#include "console/windows/console_buffer.h"

namespace tapefront {

class WindowsConsole : public Console {
 public:
  // Takes the console over; on failure returns why.
  std::optional<std::string> Open();

  std::string PollKey() override;
  std::string WaitKey() override;
  CommandResult Run(std::string_view line) override;
  [[noreturn]] void End(int exit_code) override;
  [[noreturn]] void Fail(std::string_view message, std::string_view place) override;

 private:
  // Windows calls the control handler on a thread of its own and with no context: the console
  // it acts on, set once the console is open.
  static WindowsConsole* controlled_;
  static BOOL WINAPI OnControlEvent(DWORD event);

  // Brings the console up to date with the model and sounds the bells.
  void Present();
  // Writes what changed, or the size notice; false when the console refused.
  bool Show();
  bool ShowSizeNotice();
  // Takes the window's size; another one shows everything anew.
  void ReadWindowSize();
  void ReadEvents();
  // The next key the program may have. While the window is too small for the screen keys only
  // ring the bell, which the program would act on unseen; Ctrl-C ends it.
  std::optional<std::string> NextKey();
  // Milliseconds until the blinking cells change phase or the window's size is looked at again.
  DWORD WaitTimeout();
  void GiveBack();
  [[noreturn]] void EndByCtrlC();

  ConsoleBuffer buffer_;
  std::mutex lock_;  // the console's state, against the close handler's thread
  CellFrame shown_{};
  bool shown_valid_ = false;
  // After a command only the cells the model changes are written, so that a notice stands
  // beside what the command left; the next clear repaints everything.
  std::optional<unsigned> foreign_until_clear_;
  bool blinking_ = false;
  bool blink_hidden_ = false;
  ULONGLONG next_blink_ = 0;
  int window_rows_ = kRows;
  int window_columns_ = kColumns;
  bool notice_shown_ = false;  // the size notice stands, for this size
  std::deque<std::string> ready_keys_;
};

}  // namespace tapefront
