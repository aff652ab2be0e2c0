// Signal handlers that only record what arrived.
#include "console/posix/signals.h"

namespace tapefront {
namespace {

volatile std::sig_atomic_t end_signal = 0;
volatile std::sig_atomic_t stop_requested = 0;
volatile std::sig_atomic_t resized = 0;

sigset_t handled;
sigset_t wait_mask;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void Record(int signal_number) {
  switch (signal_number) {
    case SIGTSTP: stop_requested = 1; break;
    case SIGWINCH:
    case SIGCONT: resized = 1; break;  // after a stop, whatever happened meanwhile: repaint
    default: end_signal = signal_number;
  }
}

void Handle(int signal_number) {
  struct sigaction action {};
  action.sa_handler = Record;
  sigfillset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  sigemptyset(&handled);
  for (int signal_number : kEndSignals) sigaddset(&handled, signal_number);
  sigaddset(&handled, SIGTSTP);
  sigaddset(&handled, SIGWINCH);
  sigaddset(&handled, SIGCONT);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &handled, &previous);
  wait_mask = previous;
  for (int signal_number : kEndSignals) sigdelset(&wait_mask, signal_number);
  sigdelset(&wait_mask, SIGTSTP);
  sigdelset(&wait_mask, SIGWINCH);
  sigdelset(&wait_mask, SIGCONT);
  for (int signal_number : kEndSignals) Handle(signal_number);
  Handle(SIGTSTP);
  Handle(SIGWINCH);
  Handle(SIGCONT);
}

const sigset_t& WaitMask() {
  return wait_mask;
}

PendingSignals TakePendingSignals() {
  PendingSignals pending{end_signal, stop_requested != 0, resized != 0};
  stop_requested = 0;
  resized = 0;
  return pending;
}

// As a shell's command would: Ctrl-C and Ctrl-\ reach the command, not us, and Ctrl-Z stops us
// together with it.
void LeaveSignalsToCommand() {
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  signal(SIGTSTP, SIG_DFL);
  sigset_t job_control;
  sigemptyset(&job_control);
  sigaddset(&job_control, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &job_control, nullptr);
}

void TakeSignalsBack() {
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  Handle(SIGINT);
  Handle(SIGQUIT);
  Handle(SIGTSTP);
}

}  // namespace tapefront
