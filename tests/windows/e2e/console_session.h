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
};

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
  // either phase); on timeout says which cells differ.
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

 private:
  bool Attach();
  std::vector<CHAR_INFO> Read();
  void Tmux(const std::vector<std::string>& arguments);

  std::string socket_;
  std::string work_;  // Linux path of the session's folder
  DWORD pid_ = 0;     // tapefront.exe, whose console is read and fed
  bool started_ = false;
};

}  // namespace tapefront::test_support
