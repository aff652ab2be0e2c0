// The prepared give-back, and the handlers of the signals that would otherwise end the program
// with the terminal raw, without echo, the cursor hidden, on the program's own screen.
#include "console/posix/signal_exit.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace tapefront {
namespace {

// How long the give-back may wait for a terminal that does not take its bytes.
constexpr long kGiveBackWaitMs = 250;
// Cancels an escape sequence the terminal may be in the middle of.
constexpr char kCancel = '\x18';

struct Prepared {
  termios shell{};
  bool has_shell = false;
  char bytes[2048]{};
  std::size_t size = 0;
};

// Two copies, so that a handler always finds a complete one while the other is being prepared.
Prepared prepared[2];
volatile std::sig_atomic_t current = -1;  // the copy in force; -1 when nothing is to be given back
volatile std::sig_atomic_t output_under_way = 0;

constexpr int kFatalSignals[] = {
    SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,   SIGPWR,  SIGSYS,
    SIGTRAP, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGSTKFLT, SIGPIPE, SIGIO,
};

// A stack of its own, so that a stack overflow can still give the terminal back.
alignas(16) char handler_stack[64 * 1024];

long MillisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Writes what the terminal takes within the wait; the descriptor is made non-blocking meanwhile
// so that a write can never hang.
void WriteBounded(const char* bytes, std::size_t size) {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  const bool made_non_blocking = flags >= 0 && (flags & O_NONBLOCK) == 0 &&
                                 fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    const long left = kGiveBackWaitMs - MillisecondsSince(start);
    if (written == 0 || errno != EAGAIN || left <= 0) break;
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    poll(&output, 1, static_cast<int>(left));
  }
  if (made_non_blocking) fcntl(STDOUT_FILENO, F_SETFL, flags);
}

void OnFatalSignal(int signal_number) {
  const int saved_errno = errno;
  GiveBackFromSignal();
  // The action is the default again (SA_RESETHAND); the signal, blocked here, takes it on return.
  raise(signal_number);
  errno = saved_errno;
}

}  // namespace

void PrepareGiveBack(const termios* shell_modes, std::string_view bytes) {
  const int next = current == 0 ? 1 : 0;
  Prepared& copy = prepared[next];
  copy.has_shell = shell_modes != nullptr;
  if (shell_modes != nullptr) copy.shell = *shell_modes;
  copy.size = std::min(bytes.size(), sizeof copy.bytes);
  std::memcpy(copy.bytes, bytes.data(), copy.size);
  current = next;
}

void ForgetGiveBack() {
  current = -1;
}

void NoteOutputUnderWay(bool under_way) {
  output_under_way = under_way ? 1 : 0;
}

void GiveBackFromSignal() {
  const int which = current;
  if (which < 0) return;
  current = -1;  // once only, whichever signal comes next
  // A program no longer in the foreground may still restore the terminal.
  sigset_t terminal_output, previous;
  sigemptyset(&terminal_output);
  sigaddset(&terminal_output, SIGTTOU);
  sigprocmask(SIG_BLOCK, &terminal_output, &previous);
  const Prepared& copy = prepared[which];
  if (output_under_way != 0) WriteBounded(&kCancel, 1);
  WriteBounded(copy.bytes, copy.size);
  if (copy.has_shell) tcsetattr(STDIN_FILENO, TCSANOW, &copy.shell);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void EndFromSignal(int exit_code) {
  GiveBackFromSignal();
  _exit(exit_code);
}

void InstallFatalSignalHandlers() {
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  auto install = [&action](int signal_number) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    // A signal ignored from the start stays ignored, as its default would not have ended us.
    if (previous.sa_handler != SIG_IGN) sigaction(signal_number, &action, nullptr);
  };
  for (int signal_number : kFatalSignals) install(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    install(signal_number);
}

}  // namespace tapefront
