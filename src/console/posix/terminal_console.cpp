// The real terminal: take-over and give-back, the key wait, signals, and the command hand-over.
#include "console/posix/terminal_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/fatal.h"
#include "console/posix/command_wait.h"
#include "console/posix/locale_text.h"
#include "console/posix/process.h"
#include "console/posix/signal_exit.h"
#include "console/posix/signals.h"
#include "console/posix/terminal_repair.h"
#include "console/posix/terminfo.h"

namespace tapefront {
namespace {

using Clock = std::chrono::steady_clock;

// How long the bytes after an Escape may take to arrive before it counts as the Escape key.
constexpr auto kEscapeWait = std::chrono::milliseconds(25);
// How long a terminal may take to report the cursor position after a command.
constexpr int kCursorReportWaitMs = 200;
// The alternate screen's mode in the form every terminal with one knows.
constexpr int kAlternateScreenMode = 1047;

struct TerminalKey {
  const char* capability;
  int scan_code;
};

// The terminfo names of the keys the PC keyboard reports by scan code; kri and kind are Shift-Up
// and Shift-Down, which give Up's and Down's codes.
constexpr TerminalKey kTerminalKeys[] = {
    {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71},
    {"kend", 79},  {"kpp", 73},   {"knp", 81},   {"kich1", 82}, {"kdch1", 83},
    {"kcbt", 15},  {"kf1", 59},   {"kf2", 60},   {"kf3", 61},   {"kf4", 62},
    {"kf5", 63},   {"kf6", 64},   {"kf7", 65},   {"kf8", 66},   {"kf9", 67},
    {"kf10", 68},  {"kf11", 133}, {"kf12", 134}, {"kri", 72},   {"kind", 80},
};

// The cursor and editing keys by the stem of ncurses' extended names, which add the modifier in
// xterm's code: "kLFT5" is Ctrl-Left, "kLFT3" Alt-Left; the stem alone is Shift-Left.
constexpr TerminalKey kModifiableTerminalKeys[] = {
    {"kLFT", 75}, {"kRIT", 77}, {"kEND", 79}, {"kNXT", 81}, {"kHOM", 71},
    {"kPRV", 73}, {"kUP", 72},  {"kDN", 80},  {"kIC", 82},  {"kDC", 83},
};
// The modifiers the PC keyboard has codes for with these keys: Shift, Ctrl and Alt.
constexpr int kKeyModifiers[] = {2, 5, 3};

}  // namespace

TerminalConsole::TerminalConsole() {
  UseConsole(this);
}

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
  LoadTerminalKeys();
  presenter_.Configure();
  presenter_.SetTerminalSize(modes_.Rows(), modes_.Columns());
  return std::nullopt;
}

void TerminalConsole::LoadTerminalKeys() {
  auto load = [this](const std::string& capability, int scan_code) {
    std::string sequence = Capability(capability.c_str());
    if (!sequence.empty()) decoder_.AddSequence(std::move(sequence), scan_code);
  };
  for (const auto& key : kTerminalKeys) load(key.capability, key.scan_code);
  for (const int modifier : kKeyModifiers) {
    for (const auto& key : kModifiableTerminalKeys)
      load(key.capability + (modifier == 2 ? std::string() : std::to_string(modifier)),
           ModifiedScanCode(key.scan_code, modifier));
  }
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

CommandResult TerminalConsole::Run(std::string_view line) {
  // The model holds the line in code page 437; the programs here read the locale's set.
  return RunCommandLine(
      InLocaleCharset(line), screen(), [this] { HandOver(); }, [this] { TakeBack(); });
}

// The command writes on the screen just shown, in the current colours, with the cursor at the
// output position and the terminal in the mode the shell left it in.
void TerminalConsole::HandOver() {
  presenter_.HandOver(screen());
  modes_.LendToCommand();
  LeaveSignalsToCommand();
}

void TerminalConsole::TakeBack() {
  TakeSignalsBack();
  TakeForegroundBack();
  // As a shell's job would, the command has had its hang-up; now it is our turn.
  if (HangUpDuringCommand()) EndFromSignal(128 + SIGHUP);
  if (!modes_.TakeBackFromCommand()) TerminalCallFailed("the terminal's modes cannot be set");
  KeepKeysTypedMeanwhile();
  AskCursorPosition();
}

// What the command did not read stays for the program, as in a keyboard buffer. It was typed in
// the shell's modes, where Enter may have become a line feed.
void TerminalConsole::KeepKeysTypedMeanwhile() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  char buffer[4096];
  while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0) {
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) return;
    std::string typed(buffer, static_cast<std::size_t>(count));
    if (modes_.ShellTurnsEnterIntoLineFeed()) std::replace(typed.begin(), typed.end(), '\n', '\r');
    pending_ += typed;
  }
}

// Output goes on where the command left the cursor, so the terminal is asked where that is, and
// whether the program's own screen is still the one shown.
void TerminalConsole::AskCursorPosition() {
  cursor_report_.reset();
  own_screen_shown_.reset();
  decoder_.ExpectCursorReport(true);
  const std::string enter_own_screen = Capability("smcup");
  // Some terminals answer for the older mode of the same screen (1047) only.
  std::string questions;
  if (const int mode = PrivateModeSetBy(enter_own_screen); mode > 0) {
    questions = "\x1b[?" + std::to_string(mode) + "$p";
    if (mode != kAlternateScreenMode)
      questions += "\x1b[?" + std::to_string(kAlternateScreenMode) + "$p";
  }
  WriteOut(questions + "\x1b[6n");
  const auto deadline = Clock::now() + std::chrono::milliseconds(kCursorReportWaitMs);
  std::deque<std::string> keys_meanwhile;
  while (!cursor_report_ && Clock::now() < deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    ReadInput(static_cast<int>(left.count()));
    while (auto key = NextKey()) keys_meanwhile.push_back(std::move(*key));
  }
  decoder_.ExpectCursorReport(false);
  ready_keys_ = std::move(keys_meanwhile);
  // A program run as the command may have left our screen; entering it again where the terminal
  // says it still shows it might clear it. A scroll region or origin mode the command left is
  // undone, which moves the cursor home.
  std::string repair = own_screen_shown_.value_or(false) ? std::string() : enter_own_screen;
  repair += RegionRepair(modes_.Rows());
  if (cursor_report_)
    repair += Parameterised("cup", cursor_report_->first - 1, cursor_report_->second - 1);
  WriteOut(repair);
  if (!cursor_report_) {
    presenter_.Invalidate();
    return;
  }
  const auto [row, column] = *cursor_report_;
  screen().PlaceOutput(row, column);
  presenter_.ForeignOutput(screen(), row, column);
}

void TerminalConsole::End(int exit_code) {
  Present();
  modes_.GiveBack();
  std::exit(exit_code);
}

void TerminalConsole::Fail(std::string_view message, std::string_view place) {
  WriteFatalReport(message, place);
  // The report stays readable in the shell once its screen is back.
  fatal_copy_ = "tapefront: " + std::string(message) + " in " + std::string(place) + "\n";
  if (!FatalDetail().empty()) fatal_copy_.append("tapefront: ").append(FatalDetail()).append("\n");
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
