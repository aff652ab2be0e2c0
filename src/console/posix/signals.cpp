// Signal handlers: a stop or a resize is recorded for the key wait; an ending signal ends the
// program from its handler, except a hang-up while a command runs, kept for the command's end.
#include "console/posix/signals.h"

#include <ctime>

#include "console/posix/signal_exit.h"

namespace tapefront {
namespace {

volatile std::sig_atomic_t command_running = 0;
volatile std::sig_atomic_t hang_up_during_command = 0;
volatile std::sig_atomic_t stop_requested = 0;
volatile std::sig_atomic_t resized = 0;

sigset_t handled;
sigset_t wait_mask;
sigset_t ending;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// The end signals and those recorded for the key wait.
constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGWINCH, SIGCONT};

// The one handler: a stop or a resize noted for the key wait, an ending signal acted on.
void OnSignal(int signal_number) {
  switch (signal_number) {
    case SIGTSTP: stop_requested = 1; break;
    case SIGWINCH:
    case SIGCONT: resized = 1; break;  // after a stop, whatever happened meanwhile: repaint
    default:
      if (command_running == 0) EndFromSignal(128 + signal_number);
      if (signal_number == SIGHUP) hang_up_during_command = 1;
  }
}

void InstallHandler(int signal_number) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigfillset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  sigemptyset(&handled);
  sigemptyset(&ending);
  for (int signal_number : kEndSignals) sigaddset(&ending, signal_number);
  for (int signal_number : kHandledSignals) sigaddset(&handled, signal_number);
  sigprocmask(SIG_BLOCK, &handled, &wait_mask);
  for (int signal_number : kHandledSignals) sigdelset(&wait_mask, signal_number);
  for (int signal_number : kHandledSignals) InstallHandler(signal_number);
  InstallFatalSignalHandlers();
}

const sigset_t& WaitMask() {
  return wait_mask;
}

PendingSignals TakePendingSignals() {
  PendingSignals pending{stop_requested != 0, resized != 0};
  stop_requested = 0;
  resized = 0;
  return pending;
}

EndingSignalsOpen::EndingSignalsOpen() {
  sigprocmask(SIG_UNBLOCK, &ending, &previous_);
}

EndingSignalsOpen::~EndingSignalsOpen() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void StopForJobControl() {
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);  // pending until it is unblocked here
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  InstallHandler(SIGTSTP);
  // The SIGCONT that ended the stop is taken here: the caller repaints after a stop anyway, and
  // its flag would only repaint the whole screen again at the next key.
  sigset_t continued;
  sigemptyset(&continued);
  sigaddset(&continued, SIGCONT);
  const timespec no_wait{};
  sigtimedwait(&continued, nullptr, &no_wait);
}

// As a caller of system() does: Ctrl-C and Ctrl-\ reach the command and pass us by (ignored and
// not blocked, so that none is left pending for later), and Ctrl-Z stops us together with it.
void HandOverSignals() {
  command_running = 1;
  hang_up_during_command = 0;
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  signal(SIGTSTP, SIG_DFL);
  sigset_t passed_by;
  sigemptyset(&passed_by);
  sigaddset(&passed_by, SIGTSTP);
  sigaddset(&passed_by, SIGINT);
  sigaddset(&passed_by, SIGQUIT);
  sigprocmask(SIG_UNBLOCK, &passed_by, nullptr);
}

void TakeBackSignals() {
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  InstallHandler(SIGINT);
  InstallHandler(SIGQUIT);
  InstallHandler(SIGTSTP);
  command_running = 0;
}

bool HangUpDuringCommand() {
  return hang_up_during_command != 0;
}

void NoteHangUpDuringCommand() {
  hang_up_during_command = 1;
}

}  // namespace tapefront
