// Signals: a stop or a resize arrives as a flag that the key wait acts on; a signal that asks
// the program to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT) ends it from its handler, which is only
// ever run inside the key wait or a write to the terminal. While a command runs, a hang-up is
// kept for the end of the command.
#pragma once

#include <csignal>

namespace tapefront {

struct PendingSignals {
  bool stop = false;
  bool resized = false;
};

// Installs the handlers and blocks the signals outside the key wait.
void InstallSignalHandlers();
// The mask to wait with: the signals unblocked, so that they interrupt the wait.
const sigset_t& WaitMask();
PendingSignals TakePendingSignals();

// While it lives, an ending signal ends the program at once: a terminal that does not read
// must not keep it waiting.
class EndingSignalsOpen {
 public:
  EndingSignalsOpen();
  ~EndingSignalsOpen();
  EndingSignalsOpen(const EndingSignalsOpen&) = delete;
  EndingSignalsOpen& operator=(const EndingSignalsOpen&) = delete;

 private:
  sigset_t previous_;
};

// Job control: stops the program as SIGTSTP's default would; returns once it is continued, the
// SIGCONT taken.
void StopForJobControl();

// While a command runs it gets the keyboard signals and job control as from a shell.
void HandOverSignals();
void TakeBackSignals();
// A hang-up arrived while the command ran.
bool HangUpDuringCommand();
void NoteHangUpDuringCommand();

}  // namespace tapefront
