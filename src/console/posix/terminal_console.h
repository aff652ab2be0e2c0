// The console on a real terminal: takes it over, shows the model through the presenter, reads
// and decodes keys, hands the terminal to a command and back, and gives it back at the end.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/posix/key_decoder.h"
#include "console/posix/presenter.h"
#include "console/posix/terminal_modes.h"

namespace tapefront {

class TerminalConsole : public Console {
 public:
  TerminalConsole();

  // Takes the terminal over; on failure returns why (not a terminal, no usable TERM).
  std::optional<std::string> Open();

  std::string PollKey() override;
  std::string WaitKey() override;
  CommandResult Run(std::string_view line) override;
  [[noreturn]] void End(int exit_code) override;
  [[noreturn]] void Fail(std::string_view message, std::string_view place) override;

 private:
  void Present();
  bool RefusedForSize(const std::string& key);
  [[noreturn]] void EndBySignal(int signal_number);
  // Reads what the terminal has sent; waits up to `timeout_ms` (-1: no limit) for it. Says
  // whether anything came.
  bool ReadInput(int timeout_ms);
  [[noreturn]] void TerminalGone();
  std::optional<std::string> NextKey();
  void HandleSignals();
  void Suspend();
  void HandOver();
  void TakeBack();
  void KeepKeysTypedMeanwhile();
  void AskCursorPosition();
  void LoadTerminalKeys();

  KeyDecoder decoder_{true};
  Presenter presenter_;
  std::string pending_;                 // bytes read, not yet decoded
  std::deque<std::string> ready_keys_;  // keys decoded while waiting for something else
  std::optional<std::chrono::steady_clock::time_point> incomplete_since_;
  std::optional<std::pair<int, int>> cursor_report_;
  // Keys taken since a wait brought input; from kMoreKeys on, more may be waiting.
  static constexpr int kMoreKeys = 2;
  int keys_since_wait_ = kMoreKeys;
  std::optional<bool> own_screen_shown_;  // as the terminal answered after a command
  TerminalModes modes_;
  std::string fatal_copy_;  // the fatal report's line for standard error, once there is one
};

}  // namespace tapefront
