// Take-over, hand-over and give-back of the Windows console.
#include "console/windows/console_buffer.h"

#include <algorithm>

namespace tapefront {
namespace {

constexpr DWORD kCookedInput = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                               ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

std::optional<std::string> ConsoleBuffer::TakeOver() {
  input_ = GetStdHandle(STD_INPUT_HANDLE);
  if (!IsConsole(input_)) return "standard input is not a console";
  original_output_ = GetStdHandle(STD_OUTPUT_HANDLE);
  original_error_ = GetStdHandle(STD_ERROR_HANDLE);
  if (!IsConsole(original_output_)) return "standard output is not a console";
  GetConsoleMode(input_, &original_input_mode_);
  // The buffer shown now, whichever handle standard output is, is the one to show again.
  original_screen_ =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (original_screen_ == INVALID_HANDLE_VALUE) return "the console's screen cannot be opened";

  // Inheritable, so that a command writes on it.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  own_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inheritable, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (own_ == INVALID_HANDLE_VALUE) return "the console cannot make a screen buffer";
  if (!Size80x25()) {
    CloseHandle(own_);
    own_ = INVALID_HANDLE_VALUE;
    return "the console is smaller than 80x25";
  }
  SetCursorShown(false);
  SetConsoleActiveScreenBuffer(own_);
  SetConsoleMode(input_, (original_input_mode_ & ~kCookedInput) | ENABLE_WINDOW_INPUT);
  return std::nullopt;
}

namespace {

bool Is80x25(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return info.dwSize.X == kColumns && info.dwSize.Y == kRows && info.srWindow.Left == 0 &&
         info.srWindow.Top == 0 && info.srWindow.Right == kColumns - 1 &&
         info.srWindow.Bottom == kRows - 1;
}

}  // namespace

bool ConsoleBuffer::Size80x25() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(own_, &info) && Is80x25(info)) return true;
  // The window must never be larger than the buffer: shrink it first, then size the buffer.
  SMALL_RECT tiny{0, 0, 0, 0};
  SetConsoleWindowInfo(own_, TRUE, &tiny);
  SetConsoleScreenBufferSize(own_, COORD{kColumns, kRows});
  SMALL_RECT full{0, 0, kColumns - 1, kRows - 1};
  SetConsoleWindowInfo(own_, TRUE, &full);
  if (!GetConsoleScreenBufferInfo(own_, &info)) return false;
  // A console that keeps a larger buffer or window still shows the 80x25 cells at the top left.
  return info.dwSize.X >= kColumns && info.dwSize.Y >= kRows &&
         info.srWindow.Right - info.srWindow.Left + 1 >= kColumns &&
         info.srWindow.Bottom - info.srWindow.Top + 1 >= kRows;
}

bool ConsoleBuffer::Write(const CellFrame& frame, const std::vector<CellRun>& runs) {
  if (runs.empty()) return true;
  static CHAR_INFO cells[kRows * kColumns];
  for (std::size_t at = 0; at < frame.size(); ++at) {
    cells[at].Char.UnicodeChar = static_cast<WCHAR>(frame[at].character);
    cells[at].Attributes = frame[at].attributes;
  }
  for (const CellRun& run : runs) {
    const auto row = static_cast<SHORT>(run.row);
    const auto first = static_cast<SHORT>(run.first_column);
    SMALL_RECT region{first, row, static_cast<SHORT>(first + run.length - 1), row};
    if (!WriteConsoleOutputW(own_, cells, COORD{kColumns, kRows}, COORD{first, row}, &region))
      return false;
  }
  return true;
}

void ConsoleBuffer::SetCursorShown(bool shown) {
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(own_, &cursor);
  if (cursor.dwSize == 0) cursor.dwSize = 25;
  cursor.bVisible = shown ? TRUE : FALSE;
  SetConsoleCursorInfo(own_, &cursor);
}

// A command's standard output and error go to the program's buffer where they went to the
// console; redirected ones stay as they are.
void ConsoleBuffer::LendStandardHandles(bool lend) {
  if (IsConsole(original_output_)) SetStdHandle(STD_OUTPUT_HANDLE, lend ? own_ : original_output_);
  if (IsConsole(original_error_)) SetStdHandle(STD_ERROR_HANDLE, lend ? own_ : original_error_);
}

void ConsoleBuffer::LendToCommand(int row, int column, std::uint16_t attributes) {
  SetConsoleTextAttribute(own_, attributes);
  SetConsoleCursorPosition(own_,
                           COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
  SetCursorShown(true);
  LendStandardHandles(true);
  SetConsoleMode(input_, original_input_mode_);
}

std::pair<int, int> ConsoleBuffer::TakeBackFromCommand() {
  LendStandardHandles(false);
  SetConsoleMode(input_, (original_input_mode_ & ~kCookedInput) | ENABLE_WINDOW_INPUT);
  FlushConsoleInputBuffer(input_);     // keys typed during the command were meant for it
  SetConsoleActiveScreenBuffer(own_);  // in case the command showed another one
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(own_, &info);
  Size80x25();
  SetCursorShown(false);
  return {std::clamp(info.dwCursorPosition.Y - info.srWindow.Top + 1, 1, int{kRows}),
          std::clamp(info.dwCursorPosition.X + 1, 1, int{kColumns})};
}

void ConsoleBuffer::GiveBack() {
  if (!TakenOver()) return;
  SetConsoleMode(input_, original_input_mode_);
  LendStandardHandles(false);
  SetConsoleActiveScreenBuffer(original_screen_);
  CloseHandle(own_);
  CloseHandle(original_screen_);
  own_ = INVALID_HANDLE_VALUE;
  original_screen_ = INVALID_HANDLE_VALUE;
}

}  // namespace tapefront
