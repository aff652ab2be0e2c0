// Signals arrive as flags; the key wait turns them into an orderly end, a stop or a repaint.
#pragma once

#include <csignal>

namespace tapefront {

struct PendingSignals {
  int end = 0;  // the signal that asks the program to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT)
  bool stop = false;
  bool resized = false;
};

// Installs the handlers and blocks the signals outside the key wait.
void InstallSignalHandlers();
// The mask to wait with: the signals unblocked, so that they interrupt the wait.
const sigset_t& WaitMask();
PendingSignals TakePendingSignals();

// While a command runs it gets the keyboard signals and job control as from a shell.
void LeaveSignalsToCommand();
void TakeSignalsBack();

}  // namespace tapefront
