// The real terminal: take-over and give-back, the key wait, signals, the fatal report.
#include "console/posix/terminal_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/fatal.h"
#include "console/posix/locale_text.h"
#include "console/posix/signal_exit.h"
#include "console/posix/signals.h"
#include "console/posix/terminfo.h"

namespace tapefront {
namespace {

using Clock = std::chrono::steady_clock;

// How long the bytes after an Escape may take to arrive before it counts as the Escape key.
constexpr auto kEscapeWait = std::chrono::milliseconds(25);

}  // namespace

std::optional<std::string> TerminalConsole::Open() {
  if (!isatty(STDIN_FILENO)) return "standard input is not a terminal";
  if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set";
  if (std::strcmp(term, "dumb") == 0) return "TERM=dumb cannot show a full screen";

  if (!LoadTerminfo(term)) return std::string("unknown terminal type TERM=") + term;
  if (Capability("cup").empty()) return std::string("TERM=") + term + " cannot place the cursor";
  InstallSignalHandlers();
  modes_.Remember();
  OnWriteFailure([this] { TerminalCallFailed("the terminal cannot be written to"); });
  if (!modes_.TakeOver())
    return std::string("the terminal's modes cannot be set: ") + std::strerror(errno);
  decoder_ = KeyDecoder(LocaleIsUtf8());
  decoder_.AddTerminfoKeys(Capability);
  presenter_.Configure();
  presenter_.SetTerminalSize(modes_.Rows(), modes_.Columns());
  return std::nullopt;
}

void TerminalConsole::SetPresentation(const Presentation& presentation) {
  Console::SetPresentation(presentation);
  presenter_.SetPresentation(presentation);
}

void TerminalConsole::Present() {
  for (int bells = screen().TakeBells(); bells > 0; --bells) presenter_.Ring();
  presenter_.Show(screen());
}

// While the terminal is too small for the screen no key reaches the program, which would act on
// a screen the user cannot see. Ctrl-C is the way out.
bool TerminalConsole::RefusedForSize(const std::string& key) {
  if (presenter_.Fits(screen())) return false;
  if (key == "\x03") EndBySignal(SIGINT);
  presenter_.Ring();
  Present();
  return true;
}

std::string TerminalConsole::PollKey() {
  HandleSignals();
  ReadInput(0);
  while (auto key = NextKey()) {
    if (!RefusedForSize(*key)) return *key;
  }
  Present();
  return {};
}

std::string TerminalConsole::WaitKey() {
  for (;;) {
    HandleSignals();
    // A wait that brought one key found the input idle: no need to look again before showing.
    if (keys_since_wait_ > 1) ReadInput(0);
    if (auto key = NextKey()) {
      if (keys_since_wait_ < kMoreKeys) ++keys_since_wait_;
      if (!RefusedForSize(*key)) return *key;
      continue;
    }
    // Nothing is waiting: now is the time to show the screen, once for all keys taken so far. A
    // signal taken during the look above would otherwise wait for the next key.
    HandleSignals();
    Present();
    int timeout_ms = -1;
    if (incomplete_since_) {
      const auto left = kEscapeWait - (Clock::now() - *incomplete_since_);
      timeout_ms = static_cast<int>(
          std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
    if (ReadInput(timeout_ms)) keys_since_wait_ = 0;
  }
}

bool TerminalConsole::ReadInput(int timeout_ms) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  const int ready = ppoll(&input, 1, timeout_ms < 0 ? nullptr : &limit, &WaitMask());
  if (ready <= 0) return false;  // timed out, or a signal to handle
  char buffer[4096];
  const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
  if (count > 0) {
    pending_.append(buffer, static_cast<std::size_t>(count));
    if (timeout_ms == 0) keys_since_wait_ = kMoreKeys;  // typed ahead: look again before showing
    return true;
  }
  // Never spin on a descriptor that cannot be read.
  if (count == 0 || (input.revents & (POLLHUP | POLLERR)) != 0) TerminalGone();
  if (errno != EINTR && errno != EAGAIN) TerminalCallFailed("the keyboard cannot be read");
  return false;
}

// Ends as on a hang-up, with what can still be given back; a fatal report that was waiting for
// its key still leaves its copy on standard error.
void TerminalConsole::TerminalGone() {
  if (fatal_copy_.empty()) EndFromSignal(128 + SIGHUP);
  GiveBackFromSignal();
  [[maybe_unused]] auto written = write(STDERR_FILENO, fatal_copy_.data(), fatal_copy_.size());
  _exit(1);
}

void TerminalConsole::Consume(std::size_t count) {
  pending_start_ += count;
  if (pending_start_ >= pending_.size()) {
    DropPending();
  } else if (pending_start_ > pending_.size() / 2) {
    pending_.erase(0, pending_start_);  // now and then, in time the bytes taken have paid for
    pending_start_ = 0;
  }
}

void TerminalConsole::DropPending() {
  pending_.clear();
  pending_start_ = 0;
}

std::optional<std::string> TerminalConsole::TakePaste() {
  const std::string_view pending = Pending();
  const std::size_t end = pending.find(kPasteEnd);
  if (end == std::string_view::npos) {
    // All but what may be the beginning of the end, which the next read completes.
    const std::size_t whole = pending.size() - std::min(pending.size(), kPasteEnd.size() - 1);
    paste_->append(pending.substr(0, whole));
    Consume(whole);
    return std::nullopt;
  }
  paste_->append(pending.substr(0, end));
  Consume(end + kPasteEnd.size());
  std::string key = PasteKey(decoder_.PastedCharacters(*paste_));
  paste_.reset();
  return key;
}

void TerminalConsole::TerminalCallFailed(std::string_view what) {
  const std::string reason = std::strerror(errno);
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) > 0 && (input.revents & POLLHUP) != 0) TerminalGone();
  modes_.GiveBack();
  const std::string report = "tapefront: " + std::string(what) + ": " + reason + "\n";
  [[maybe_unused]] auto written = write(STDERR_FILENO, report.data(), report.size());
  if (!isatty(STDERR_FILENO)) written = write(STDOUT_FILENO, report.data(), report.size());
  std::exit(1);
}

std::optional<std::string> TerminalConsole::NextKey() {
  if (!ready_keys_.empty()) {
    std::string key = std::move(ready_keys_.front());
    ready_keys_.pop_front();
    return key;
  }
  while (!Pending().empty()) {
    if (paste_) {
      if (auto key = TakePaste()) return key;
      return std::nullopt;
    }
    const bool more_may_follow =
        !incomplete_since_ || Clock::now() - *incomplete_since_ < kEscapeWait;
    DecodedInput input = decoder_.Decode(Pending(), more_may_follow);
    if (input.kind == DecodedInput::Kind::kNeedMore) {
      if (!incomplete_since_) incomplete_since_ = Clock::now();
      return std::nullopt;
    }
    Consume(input.length);
    incomplete_since_.reset();
    if (input.kind == DecodedInput::Kind::kPasteStart) paste_.emplace();
    if (input.kind == DecodedInput::Kind::kCursorReport) cursor_report_ = {input.row, input.column};
    if (input.kind == DecodedInput::Kind::kModeReport) {
      const bool set = input.column == 1 || input.column == 3;  // set, or permanently set
      const bool reset = input.column == 2 || input.column == 4;
      if (set || (reset && !own_screen_shown_)) own_screen_shown_ = set;
    }
    if (input.kind == DecodedInput::Kind::kKey) return std::move(input.key);
  }
  return std::nullopt;
}

void TerminalConsole::HandleSignals() {
  const PendingSignals signals = TakePendingSignals();
  if (signals.stop) Suspend();
  if (signals.resized || signals.stop) {
    modes_.ReadSize();
    presenter_.SetTerminalSize(modes_.Rows(), modes_.Columns());
  }
}

void TerminalConsole::EndBySignal(int signal_number) {
  modes_.GiveBack();
  _exit(128 + signal_number);
}

// Job control: give the terminal back, stop, and take it over again when continued.
void TerminalConsole::Suspend() {
  modes_.GiveBack();
  StopForJobControl();
  if (!modes_.TakeOver()) TerminalCallFailed("the terminal's modes cannot be set");
}

void TerminalConsole::End(int exit_code) {
  Present();
  modes_.GiveBack();
  std::exit(exit_code);
}

void TerminalConsole::Fail(std::string_view message, std::string_view place) {
  WriteFatalReport(message, place);
  // The report stays readable in the shell once its screen is back.
  fatal_copy_ = FatalCopy(message, place);
  if (modes_.TakenOver()) {
    AwaitKeyAfterReport([this] { Present(); },
                        [this] {
                          tcflush(STDIN_FILENO, TCIFLUSH);
                          DropPending();
                          paste_.reset();
                          ready_keys_.clear();
                          incomplete_since_.reset();
                        });
    modes_.GiveBack();
  }
  [[maybe_unused]] auto written = write(STDERR_FILENO, fatal_copy_.data(), fatal_copy_.size());
  std::exit(1);
}

}  // namespace tapefront
