// The console on a real terminal: takes it over, shows the model through the presenter, reads
// and decodes keys, and gives it back at the end. Handing it over to a command and taking it
// back is terminal_hand_over.cpp's.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "console/console_interface.h"
#include "console/posix/key_decoder.h"
#include "console/posix/presenter.h"
#include "console/posix/process.h"
#include "console/posix/terminal_modes.h"

namespace tapefront {

class TerminalConsole : public Console, private CommandHandOver {
 public:
  // Takes the terminal over; on failure returns why (not a terminal, no usable TERM).
  std::optional<std::string> Open();

  void SetPresentation(const Presentation& presentation) override;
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
  // A call on the terminal failed (errno says why) without a hang-up: the terminal given back
  // and `what` told, with the reason, on standard error and, where that goes elsewhere, on the
  // shell's screen.
  [[noreturn]] void TerminalCallFailed(std::string_view what);
  std::optional<std::string> NextKey();
  // The bytes read and not yet decoded; taking them from the front costs nothing, so that
  // whatever arrives at once is decoded in time that grows with its size.
  std::string_view Pending() const { return std::string_view(pending_).substr(pending_start_); }
  void Consume(std::size_t count);
  void DropPending();
  // Pasted text up to its end, which may come in many reads: the paste's key once it is whole.
  std::optional<std::string> TakePaste();
  void HandleSignals();
  void Suspend();
  // terminal_hand_over.cpp
  void HandOver() override;
  void TakeBack() override;
  void KeepKeysTypedMeanwhile();
  void AskCursorPosition();

  KeyDecoder decoder_{true};
  Presenter presenter_;
  std::string pending_;  // bytes read; those from pending_start_ on are not yet decoded
  std::size_t pending_start_ = 0;
  std::optional<std::string> paste_;    // pasted bytes so far, while a paste comes in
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
