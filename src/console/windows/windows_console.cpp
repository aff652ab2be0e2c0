// The Windows console: the key wait, the blink timer, the command hand-over, the fatal report.
#include "console/windows/windows_console.h"

#include <cstdio>
#include <cstdlib>

#include "console/fatal.h"
#include "console/windows/key_mapping.h"
#include "console/windows/process.h"

namespace tapefront {
namespace {

constexpr ULONGLONG kBlinkPhaseMs = 530;  // as the display adapter blinked
constexpr DWORD kBellHz = 800;
constexpr DWORD kBellMs = 150;

WindowsConsole* instance = nullptr;

}  // namespace

WindowsConsole::WindowsConsole() {
  UseConsole(this);
  instance = this;
}

std::optional<std::string> WindowsConsole::Open() {
  if (auto problem = buffer_.TakeOver()) return problem;
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  return std::nullopt;
}

// Ctrl-C and Ctrl-Break, when the console makes them events rather than keys, must not end the
// program, nor while a command runs. Closing the console, logging off and shutting down end it,
// with the console given back first.
BOOL WINAPI WindowsConsole::OnControlEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  if (instance != nullptr) {
    instance->lock_.lock();  // held until the process ends: nothing may draw any more
    instance->buffer_.GiveBack();
  }
  return FALSE;
}

void WindowsConsole::Present() {
  if (!Show()) Fatal(kIllegalFunctionCall, "console output");
  for (int bells = screen().TakeBells(); bells > 0; --bells) ::Beep(kBellHz, kBellMs);
}

bool WindowsConsole::Show() {
  std::lock_guard hold(lock_);
  if (!buffer_.TakenOver()) return true;
  if (foreign_until_clear_ && *foreign_until_clear_ != screen().Clears()) {
    foreign_until_clear_.reset();
    shown_valid_ = false;
  }
  const bool blinking = HasBlinkingCells(screen());
  if (blinking && !blinking_) next_blink_ = GetTickCount64() + kBlinkPhaseMs;
  if (!blinking) blink_hidden_ = false;
  blinking_ = blinking;

  const CellFrame frame = MakeCellFrame(screen(), blink_hidden_);
  std::vector<CellRun> runs;
  if (shown_valid_) {
    runs = ChangedRuns(shown_, frame);
  } else {
    for (int row = 0; row < kRows; ++row) runs.push_back({row, 0, kColumns});
  }
  if (!buffer_.Write(frame, runs)) return false;
  shown_ = frame;
  shown_valid_ = true;
  return true;
}

DWORD WindowsConsole::BlinkTimeout() {
  if (!blinking_) return INFINITE;
  const ULONGLONG now = GetTickCount64();
  return next_blink_ > now ? static_cast<DWORD>(next_blink_ - now) : 0;
}

void WindowsConsole::ReadEvents() {
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(buffer_.Input(), &waiting)) {
      // The console is gone: end, never spin on a dead handle.
      GiveBack();
      std::_Exit(1);
    }
    if (waiting == 0) return;
    INPUT_RECORD records[64];
    DWORD read = 0;
    if (!ReadConsoleInputW(buffer_.Input(), records, 64, &read)) return;
    for (DWORD at = 0; at < read; ++at) {
      const INPUT_RECORD& record = records[at];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        // Sizing the buffer reports a size event of its own: act only on another size.
        const COORD size = record.Event.WindowBufferSizeEvent.dwSize;
        if (size.X == kColumns && size.Y == kRows) continue;
        std::lock_guard hold(lock_);
        buffer_.Size80x25();
        shown_valid_ = false;
      }
      if (record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      std::string text =
          KeyTextOf({key.bKeyDown != FALSE, key.wVirtualKeyCode,
                     static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState});
      if (text.empty()) continue;
      for (WORD repeat = 0; repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat)
        ready_keys_.push_back(text);
    }
  }
}

std::string WindowsConsole::PollKey() {
  ReadEvents();
  if (ready_keys_.empty()) {
    Present();
    return {};
  }
  std::string key = std::move(ready_keys_.front());
  ready_keys_.pop_front();
  return key;
}

std::string WindowsConsole::WaitKey() {
  for (;;) {
    ReadEvents();
    if (!ready_keys_.empty()) {
      std::string key = std::move(ready_keys_.front());
      ready_keys_.pop_front();
      return key;
    }
    // Nothing is waiting: now is the time to show the screen, once for all keys taken so far.
    Present();
    const DWORD waited = WaitForSingleObject(buffer_.Input(), BlinkTimeout());
    if (waited == WAIT_TIMEOUT) {
      blink_hidden_ = !blink_hidden_;
      next_blink_ += kBlinkPhaseMs;
    } else if (waited == WAIT_FAILED) {
      Fatal(kIllegalFunctionCall, "WaitKey");
    }
  }
}

CommandResult WindowsConsole::Run(std::string_view line) {
  Present();
  {
    std::lock_guard hold(lock_);
    buffer_.LendToCommand(screen().Row(), std::min(screen().Column(), kColumns),
                          static_cast<std::uint16_t>(
                              MakeAttribute(screen().Foreground(), screen().Background()) & 0x7F));
  }
  const InterpreterRun run = RunThroughInterpreter(line);
  {
    std::lock_guard hold(lock_);
    const auto [row, column] = buffer_.TakeBackFromCommand();
    screen().PlaceOutput(row, column);
    foreign_until_clear_ = screen().Clears();
  }
  ready_keys_.clear();
  if (run.error == ERROR_NOT_ENOUGH_MEMORY || run.error == ERROR_OUTOFMEMORY)
    Fatal(kOutOfMemory, "RunCommand");
  if (run.error != 0) Fatal(kIllegalFunctionCall, "RunCommand");
  return run.result;
}

void WindowsConsole::GiveBack() {
  std::lock_guard hold(lock_);
  buffer_.GiveBack();
}

void WindowsConsole::End(int exit_code) {
  Present();
  GiveBack();
  std::exit(exit_code);
}

void WindowsConsole::Fail(std::string_view message, std::string_view place) {
  WriteFatalReport(message, place);
  if (buffer_.TakenOver()) {
    AwaitKeyAfterReport([this] { Present(); },
                        [this] {
                          FlushConsoleInputBuffer(buffer_.Input());
                          ready_keys_.clear();
                        });
    GiveBack();
  }
  // The report stays readable in the console once its screen is back.
  std::fprintf(stderr, "tapefront: %.*s in %.*s\n", static_cast<int>(message.size()),
               message.data(), static_cast<int>(place.size()), place.data());
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace tapefront
