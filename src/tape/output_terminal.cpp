// A terminal: isatty, its width from the kernel, the signals blocked while a thread starts.
#include "tape/output_terminal.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

namespace tapefront::tape {

bool ProgressLineShown() {
  return isatty(STDOUT_FILENO) == 1;
}

int StandardOutputColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void StartQuietly(const std::function<void()>& start) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  start();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace tapefront::tape
