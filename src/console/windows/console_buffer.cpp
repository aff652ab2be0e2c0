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
  if (!FitBuffer()) {
    CloseHandle(own_);
    own_ = INVALID_HANDLE_VALUE;
    return "the console cannot size its screen buffer";
  }
  SetCursorShown(false);
  SetConsoleActiveScreenBuffer(own_);
  SetConsoleMode(input_, (original_input_mode_ & ~kCookedInput) | ENABLE_WINDOW_INPUT);
  return std::nullopt;
}

COORD ConsoleBuffer::Room() const {
  // Windows: what the screen holds in the console's font. Wine in a terminal, like a console
  // behind a pseudo-terminal: the terminal, which draws every row of the buffer whole.
  const COORD largest = GetLargestConsoleWindowSize(own_);
  if (largest.X <= 0 || largest.Y <= 0) return {kColumns, kRows};
  return {std::min<SHORT>(largest.X, kColumns), std::min<SHORT>(largest.Y, kRows)};
}

bool ConsoleBuffer::IsFitted(COORD size) const {
  const COORD room = Room();
  return size.X == room.X && size.Y == room.Y;
}

bool ConsoleBuffer::FitBuffer() {
  const COORD room = Room();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(own_, &info) && info.dwSize.X == room.X &&
      info.dwSize.Y == room.Y && info.srWindow.Left == 0 && info.srWindow.Top == 0 &&
      info.srWindow.Right == room.X - 1 && info.srWindow.Bottom == room.Y - 1) {
    size_ = room;
    return true;
  }
  // The window must never be larger than the buffer: shrink it first, then size the buffer.
  SMALL_RECT tiny{0, 0, 0, 0};
  SetConsoleWindowInfo(own_, TRUE, &tiny);
  SetConsoleScreenBufferSize(own_, room);
  SMALL_RECT full{0, 0, static_cast<SHORT>(room.X - 1), static_cast<SHORT>(room.Y - 1)};
  SetConsoleWindowInfo(own_, TRUE, &full);
  SetCursorShown(false);  // some consoles show it again after a resize
  if (!GetConsoleScreenBufferInfo(own_, &info)) return false;
  size_ = room;
  // A console that keeps a larger buffer still shows the cells at the top left.
  return info.dwSize.X >= room.X && info.dwSize.Y >= room.Y;
}

std::pair<int, int> ConsoleBuffer::ShownSize() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(own_, &info)) return {size_.Y, size_.X};
  return {std::min<int>(info.srWindow.Bottom - info.srWindow.Top + 1, size_.Y),
          std::min<int>(info.srWindow.Right - info.srWindow.Left + 1, size_.X)};
}

bool ConsoleBuffer::Write(const CellFrame& frame, const std::vector<CellRun>& runs) {
  if (runs.empty()) return true;
  for (std::size_t at = 0; at < frame.size(); ++at) {
    cells_[at].Char.UnicodeChar = static_cast<WCHAR>(frame[at].character);
    cells_[at].Attributes = frame[at].attributes;
  }
  for (const CellRun& run : runs) {
    // Cells beyond a smaller buffer are blanks: the screen is shown only when they are.
    if (run.row >= size_.Y || run.first_column >= size_.X) continue;
    const auto row = static_cast<SHORT>(run.row);
    const auto first = static_cast<SHORT>(run.first_column);
    const int last = std::min(run.first_column + run.length, int{size_.X}) - 1;
    SMALL_RECT region{first, row, static_cast<SHORT>(last), row};
    if (!WriteConsoleOutputW(own_, cells_.data(), COORD{kColumns, kRows}, COORD{first, row},
                             &region))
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
void ConsoleBuffer::HandOverStandardHandles() {
  if (IsConsole(original_output_)) SetStdHandle(STD_OUTPUT_HANDLE, own_);
  if (IsConsole(original_error_)) SetStdHandle(STD_ERROR_HANDLE, own_);
}

void ConsoleBuffer::TakeBackStandardHandles() {
  if (IsConsole(original_output_)) SetStdHandle(STD_OUTPUT_HANDLE, original_output_);
  if (IsConsole(original_error_)) SetStdHandle(STD_ERROR_HANDLE, original_error_);
}

void ConsoleBuffer::HandOver(int row, int column, std::uint16_t attributes) {
  SetConsoleTextAttribute(own_, attributes);
  SetConsoleCursorPosition(own_,
                           COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
  SetCursorShown(true);
  HandOverStandardHandles();
  SetConsoleMode(input_, original_input_mode_);
}

std::pair<int, int> ConsoleBuffer::TakeBack() {
  TakeBackStandardHandles();
  SetConsoleMode(input_, (original_input_mode_ & ~kCookedInput) | ENABLE_WINDOW_INPUT);
  SetConsoleActiveScreenBuffer(own_);  // in case the command showed another one
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(own_, &info);
  FitBuffer();
  SetCursorShown(false);
  return {std::clamp(info.dwCursorPosition.Y - info.srWindow.Top + 1, 1, int{size_.Y}),
          std::clamp(info.dwCursorPosition.X + 1, 1, int{size_.X})};
}

void ConsoleBuffer::GiveBack() {
  if (!TakenOver()) return;
  SetConsoleMode(input_, original_input_mode_);
  TakeBackStandardHandles();
  SetConsoleActiveScreenBuffer(original_screen_);
  CloseHandle(own_);
  CloseHandle(original_screen_);
  own_ = INVALID_HANDLE_VALUE;
  original_screen_ = INVALID_HANDLE_VALUE;
}

}  // namespace tapefront
