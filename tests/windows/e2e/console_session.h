// The real tapefront.exe in a tmux pane of its own under wine (the pane is its terminal, so wine
// gives it a console): keys injected as exact console key events, the screen read back cell by
// cell from the console buffer and compared with the in-memory console's model.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"

namespace tapefront::test_support {

// The fake interpreter as a COMSPEC value names it.
std::string FakeComspec();

struct SessionOptions {
  std::string comspec = FakeComspec();  // "-": not set
  std::string fake_status = "0";
  bool hold_command = false;  // the fake interpreter waits for ReleaseCommand
  int pane_columns = 80;
  int pane_rows = 25;
  std::vector<std::string> environment{};  // NAME=value, more for the program's environment
  std::string pane_setup{};                // a shell command run in the pane before wine starts
};

// A Linux path as wine shows it, on drive Z:.
std::string WindowsPath(std::string path);

// One console key press as the console reports it.
struct KeyPress {
  WORD virtual_key;
  WORD scan_code;
  wchar_t character;
  DWORD control_keys;
};

class ConsoleSession {
 public:
  ConsoleSession(const std::string& name, SessionOptions options = {});
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  bool Started() const { return started_; }

  // Puts a key press and its release into the console's input.
  void Inject(const KeyPress& key);
  // Each character as a key press: letters and digits with their virtual keys, others with none.
  void Type(const std::wstring& text);

  // Waits until the console buffer shows `model` cell by cell: the character as the Unicode form
  // of the code page 437 byte, the attribute as foreground and background (a blinking cell in
  // either phase: the hidden one is a blank); on timeout says which cells differ.
  ::testing::AssertionResult Shows(const Screen& model);
  // One row of the console buffer as text (UTF-8).
  std::string RowText(int row);
  // Waits up to ten seconds for `row` to begin with `text`.
  void AwaitRowStart(int row, const std::string& text);
  // The exit code of tapefront.exe once it has ended, waiting up to `timeout` for that.
  std::optional<int> ExitCode(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The command lines the fake interpreter received, as UTF-8.
  std::vector<std::string> ReceivedCommandLines();
  // Whether `row`, `column` shows both blink phases within two seconds.
  bool Blinks(int row, int column);

  // What the terminal shows, as tmux holds it: the pane's rows as text (UTF-8), and the
  // background of each cell of one row as an ANSI colour number (-1 the terminal's default).
  std::vector<std::string> PaneRows();
  std::vector<int> PaneBackgrounds(int row);
  // Waits up to ten seconds for the pane's first row to begin with `text`.
  bool AwaitPaneStart(const std::string& text);

  // Waits up to ten seconds until the program has read every event put into the console's input.
  bool InputTaken();

  // Whether the fake interpreter has started; lets a held one end.
  bool CommandStarted();
  void ReleaseCommand();

  // Acts on the console as a user or the console itself would: the window on the active buffer
  // made `rows` x `columns`; the cursor shown and the buffer made another size.
  void SetWindow(int rows, int columns);
  void ShowCursorAndResizeBuffer();
  // Whether the active buffer is 80x25 with its cursor hidden.
  bool BufferIs80x25WithCursorHidden();

 private:
  bool Attach();
  // Attached, with the active buffer open: `act` on it.
  template <typename Act>
  bool OnActiveBuffer(Act act);
  std::vector<CHAR_INFO> Read();
  void Tmux(const std::vector<std::string>& arguments);
  std::string Capture(bool with_colours);

  std::string socket_;
  std::string work_;  // Linux path of the session's folder
  DWORD pid_ = 0;     // tapefront.exe, whose console is read and fed
  int captures_ = 0;
  bool started_ = false;
};

}  // namespace tapefront::test_support
