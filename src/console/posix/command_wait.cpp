// The wait for the command: its end, and a hang-up meanwhile.
#include "console/posix/command_wait.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/posix/signals.h"

namespace tapefront {
namespace {

// As a shell hangs up its jobs. When the program leads its own process group, that group is the
// job the shell (or the terminal) knows, so the command's own children are reached as well.
void HangUp(pid_t child) {
  const pid_t target = getpgrp() == getpid() ? -getpid() : child;
  kill(target, SIGHUP);
  kill(target, SIGCONT);  // a stopped command must see it too
}

void WakeWait(int) {}

}  // namespace

int WaitForCommand(pid_t child) {
  // The command's end interrupts the wait below; SIGCHLD is blocked outside it, so that an end
  // between the look and the wait is not missed.
  sigset_t child_ended, previous_mask;
  sigemptyset(&child_ended);
  sigaddset(&child_ended, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child_ended, &previous_mask);
  struct sigaction wake {
  }, previous_action{};
  wake.sa_handler = WakeWait;
  sigaction(SIGCHLD, &wake, &previous_action);
  sigset_t wait_mask = previous_mask;
  sigdelset(&wait_mask, SIGCHLD);
  sigdelset(&wait_mask, SIGHUP);

  bool terminal_gone = false;
  bool hung_up = false;
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    // Interrupted, it looks again at once: the SIGCHLD that would end the wait below may have
    // been taken already.
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0) {
      status = -1;
      break;
    }
    if (HangUpDuringCommand() && !hung_up) {
      hung_up = true;
      HangUp(child);
      continue;
    }
    // Only a hang-up of the terminal is watched for; its input is the command's.
    pollfd terminal{terminal_gone ? -1 : STDIN_FILENO, 0, 0};
    if (ppoll(&terminal, 1, nullptr, &wait_mask) > 0 &&
        (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      terminal_gone = true;
      NoteHangUpDuringCommand();
    }
  }
  const int saved_errno = errno;
  sigaction(SIGCHLD, &previous_action, nullptr);
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
  errno = saved_errno;
  return status;
}

}  // namespace tapefront
