// Terminfo capabilities through ncurses' low-level interface.
#include "console/posix/terminfo.h"

#include <curses.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "console/posix/signal_exit.h"
#include "console/posix/signals.h"

namespace tapefront {
namespace {

// Whether ncurses found the capability: it gives nullptr or -1 otherwise.
bool IsCapability(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

// Drops "$<...>" delays, which only slow serial terminals needed.
std::string WithoutPadding(std::string text) {
  for (auto start = text.find("$<"); start != std::string::npos; start = text.find("$<", start)) {
    const auto end = text.find('>', start);
    if (end == std::string::npos) break;
    text.erase(start, end - start + 1);
  }
  return text;
}

std::function<void()> write_failure;

}  // namespace

bool LoadTerminfo(const char* term) {
  int status = 0;
  return setupterm(term, STDOUT_FILENO, &status) == OK;
}

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  return IsCapability(value) ? WithoutPadding(value) : std::string();
}

std::string Parameterised(const char* name, int first, int second) {
  const char* format = tigetstr(name);
  return IsCapability(format) ? FillParameters(format, first, second) : std::string();
}

std::string FillParameters(const std::string& format, int first, int second) {
  const char* text = tiparm(format.c_str(), first, second);
  return text != nullptr ? WithoutPadding(text) : std::string();
}

bool Flag(const char* name) {
  return tigetflag(name) > 0;
}

int Number(const char* name) {
  const int value = tigetnum(name);
  return value >= 0 ? value : -1;
}

void WriteOut(std::string_view bytes) {
  if (bytes.empty()) return;
  const EndingSignalsOpen ending;  // a terminal that does not read must not hold up the end
  NoteOutputUnderWay(true);
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      // Another process made the terminal non-blocking: wait until it takes more.
      pollfd output{STDOUT_FILENO, POLLOUT, 0};
      poll(&output, 1, -1);
    } else if (written == 0 || errno != EINTR) {
      NoteOutputUnderWay(false);
      if (write_failure) std::exchange(write_failure, nullptr)();
      return;
    }
  }
  NoteOutputUnderWay(false);
}

void OnWriteFailure(std::function<void()> handler) {
  write_failure = std::move(handler);
}

}  // namespace tapefront
