// The text console's rules for writing, line ends, scrolling and control bytes.
#include "console/screen.h"

#include <algorithm>
#include <utility>

namespace tapefront {

Screen::Screen() = default;

void Screen::SetColor(int foreground) {
  foreground_ = foreground;
}

void Screen::SetColor(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
}

void Screen::ClearScreen() {
  for (auto& row : cells_) row.fill(Cell{' ', Attribute()});
  for (int row = 1; row <= kRows; ++row) Stamp(row);
  row_ = 1;
  column_ = 1;
  // Presenter compares this count to notice a clear after foreign output.
  ++clears_;
}

void Screen::MoveCursor(int row, int column) {
  row_ = row;
  column_ = column;
}

void Screen::PlaceOutput(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
}

void Screen::WriteText(std::string_view text) {
  // At column 71 ten characters still fit, while eleven start a new line first. From column 1 a
  // long text is not moved; Show wraps it.
  if (column_ > 1 && static_cast<int>(text.size()) > 81 - column_) LineEnd();
  for (char byte : text) Put(static_cast<unsigned char>(byte));
}

void Screen::WriteLine(std::string_view text) {
  WriteText(text);
  LineEnd();
}

void Screen::TabTo(int column) {
  // Columns past 80 wrap round: 100 gives 99 % 80 + 1 = 20.
  const int target = (std::max(column, 1) - 1) % kColumns + 1;
  if (column_ > target) LineEnd();
  while (column_ < target) Show(' ');
}

void Screen::LineEnd() {
  // Row 25 lies outside the scrolling area: a line end there scrolls rows 1 to 24 and goes on at
  // row 24.
  if (row_ >= kScrollRows) {
    ScrollUp();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
  column_ = 1;
}

int Screen::TakeBells() {
  return std::exchange(pending_bells_, 0);
}

void Screen::Put(unsigned char byte) {
  switch (byte) {
    case 7: RingBell(); return;
    case 9: Tab(); return;
    case 10:
    case 13: LineEnd(); return;
    case 11:
      row_ = 1;
      column_ = 1;
      return;
    case 12: ClearScreen(); return;
    case 28:
      if (column_ < kColumns) ++column_;
      return;
    case 29: column_ = std::max(column_ - 1, 1); return;
    case 30: row_ = std::max(row_ - 1, 1); return;
    case 31: row_ = std::min(row_ + 1, kRows); return;
    default: Show(byte);
  }
}

void Screen::Show(unsigned char byte) {
  // Column 81 means a full row whose line end is still due. Waiting for the next character keeps a
  // full row 24 from scrolling early, and a LineEnd after 80 characters moves down only once.
  if (column_ > kColumns) LineEnd();
  cells_[row_ - 1][column_ - 1] = Cell{byte, Attribute()};
  Stamp(row_);
  ++column_;
}

// Blanks up to the next column 8k + 1; at least one is written, as a typewriter tab does.
void Screen::Tab() {
  do {
    Show(' ');
  } while ((column_ - 1) % 8 != 0);
}

void Screen::ScrollUp() {
  // Rows 2 to 24 move up one; moving forwards is right because the destination starts before the
  // source.
  std::move(cells_.begin() + 1, cells_.begin() + kScrollRows, cells_.begin());
  cells_[kScrollRows - 1].fill(Cell{' ', Attribute()});
  for (int row = 1; row <= kScrollRows; ++row) Stamp(row);
  ++scrolls_;
}

}  // namespace tapefront
