// The Windows console: the key wait, the blink timer, the size notice, the command hand-over,
// the fatal report.
#include "console/windows/windows_console.h"

#include <cstdio>
#include <cstdlib>

#include "console/fatal.h"
#include "console/size_notice.h"
#include "console/windows/key_mapping.h"
#include "console/windows/process.h"

namespace tapefront {
namespace {

constexpr ULONGLONG kBlinkPhaseMs = 530;  // as the display adapter blinked
// The console reports no change of the window's size, only of the buffer's: it is looked at
// this often while a key is awaited.
constexpr ULONGLONG kWindowCheckMs = 500;
// How a Windows program ended by Ctrl-C exits.
constexpr int kCtrlCExit = static_cast<int>(0xC000013Au);
constexpr DWORD kBellHz = 800;
constexpr DWORD kBellMs = 150;

}  // namespace

WindowsConsole* WindowsConsole::controlled_ = nullptr;

std::optional<std::string> WindowsConsole::Open() {
  if (auto problem = buffer_.TakeOver()) return problem;
  controlled_ = this;
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  return std::nullopt;
}

// Ctrl-C and Ctrl-Break, when the console makes them events rather than keys (wine in a terminal
// does), must not end the program, nor while a command runs; only while the size notice stands
// Ctrl-C ends it, as the notice says. Closing the console, logging off and shutting down end it,
// with the console given back first.
BOOL WINAPI WindowsConsole::OnControlEvent(DWORD event) {
  if (event == CTRL_C_EVENT && controlled_ != nullptr) {
    std::lock_guard hold(controlled_->lock_);
    if (controlled_->notice_shown_) {
      controlled_->buffer_.GiveBack();
      ExitProcess(kCtrlCExit);
    }
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  if (controlled_ != nullptr) {
    controlled_->lock_.lock();  // held until the process ends: nothing may draw any more
    controlled_->buffer_.GiveBack();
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
  ReadWindowSize();
  if (!ScreenFits(screen(), window_rows_, window_columns_)) return ShowSizeNotice();
  notice_shown_ = false;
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

// The notice alone, in the cells the window shows; what a command left is gone with it.
bool WindowsConsole::ShowSizeNotice() {
  if (notice_shown_) return true;  // keys are refused meanwhile, so the model stays as it was
  std::vector<std::string> lines =
      SizeNoticeLines(screen(), presentation(), "console", window_rows_, window_columns_);
  if (lines.size() > static_cast<std::size_t>(window_rows_)) lines.resize(window_rows_);
  const CellFrame frame = TextFrame(lines);
  std::vector<CellRun> runs;
  for (int row = 0; row < kRows; ++row) runs.push_back({row, 0, kColumns});
  if (!buffer_.Write(frame, runs)) return false;
  shown_ = frame;
  shown_valid_ = true;
  foreign_until_clear_.reset();
  blinking_ = false;
  notice_shown_ = true;
  return true;
}

void WindowsConsole::ReadWindowSize() {
  if (!buffer_.IsFitted()) {
    buffer_.FitBuffer();
    shown_valid_ = false;
    notice_shown_ = false;
  }
  const auto [rows, columns] = buffer_.ShownSize();
  if (rows == window_rows_ && columns == window_columns_) return;
  window_rows_ = rows;
  window_columns_ = columns;
  notice_shown_ = false;
  shown_valid_ = false;
  buffer_.HideCursor();
}

DWORD WindowsConsole::WaitTimeout() {
  const ULONGLONG now = GetTickCount64();
  ULONGLONG until = now + kWindowCheckMs;
  if (blinking_) until = std::min(until, next_blink_);
  return until > now ? static_cast<DWORD>(until - now) : 0;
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
        if (buffer_.IsFitted(size)) continue;
        std::lock_guard hold(lock_);
        buffer_.FitBuffer();
        shown_valid_ = false;
        notice_shown_ = false;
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

std::optional<std::string> WindowsConsole::NextKey() {
  while (!ready_keys_.empty()) {
    std::string key = std::move(ready_keys_.front());
    ready_keys_.pop_front();
    bool fits = true;
    {
      std::lock_guard hold(lock_);
      ReadWindowSize();
      fits = ScreenFits(screen(), window_rows_, window_columns_);
    }
    if (fits) return key;
    if (key == "\x03") EndByCtrlC();
    ::Beep(kBellHz, kBellMs);
    Present();
  }
  return std::nullopt;
}

std::string WindowsConsole::PollKey() {
  ReadEvents();
  if (auto key = NextKey()) return *key;
  Present();
  return {};
}

std::string WindowsConsole::WaitKey() {
  for (;;) {
    ReadEvents();
    if (auto key = NextKey()) return *key;
    // Nothing is waiting: now is the time to show the screen, once for all keys taken so far.
    Present();
    const DWORD waited = WaitForSingleObject(buffer_.Input(), WaitTimeout());
    if (waited == WAIT_TIMEOUT && blinking_ && GetTickCount64() >= next_blink_) {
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
    notice_shown_ = false;  // Ctrl-C belongs to the command now
    buffer_.HandOver(screen().Row(), std::min(screen().Column(), kColumns),
                     static_cast<std::uint16_t>(
                         MakeAttribute(screen().Foreground(), screen().Background()) & 0x7F));
  }
  const InterpreterRun run = RunThroughInterpreter(line);
  {
    std::lock_guard hold(lock_);
    const auto [row, column] = buffer_.TakeBack();
    screen().PlaceOutput(row, column);
    foreign_until_clear_ = screen().Clears();
  }
  if (run.error == ERROR_NOT_ENOUGH_MEMORY || run.error == ERROR_OUTOFMEMORY)
    Fatal(kOutOfMemory, "RunCommand", InterpreterFailure(run));
  if (run.error != 0) Fatal(kIllegalFunctionCall, "RunCommand", InterpreterFailure(run));
  return run.result;
}

void WindowsConsole::GiveBack() {
  std::lock_guard hold(lock_);
  buffer_.GiveBack();
}

void WindowsConsole::EndByCtrlC() {
  GiveBack();
  std::exit(kCtrlCExit);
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
  const std::string copy = FatalCopy(message, place);
  std::fwrite(copy.data(), 1, copy.size(), stderr);
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace tapefront
