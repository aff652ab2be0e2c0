// Model cells to console cells, and the difference between two frames.
#include "console/windows/cell_frame.h"

#include "console/cp437.h"

namespace tapefront {

CellFrame MakeCellFrame(const Screen& screen, bool blink_hidden) {
  CellFrame frame;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      const int background = cell.Background();
      const int foreground = cell.Blinks() && blink_hidden ? background : cell.Foreground();
      frame[(row - 1) * kColumns + column - 1] = {
          static_cast<char16_t>(Cp437Glyph(cell.glyph).unicode),
          static_cast<std::uint16_t>(foreground | (background << 4))};
    }
  }
  return frame;
}

bool HasBlinkingCells(const Screen& screen) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (screen.At(row, column).Blinks()) return true;
    }
  }
  return false;
}

std::vector<CellRun> ChangedRuns(const CellFrame& shown, const CellFrame& next) {
  std::vector<CellRun> runs;
  for (int row = 0; row < kRows; ++row) {
    int column = 0;
    while (column < kColumns) {
      const int at = row * kColumns;
      if (shown[at + column] == next[at + column]) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < kColumns && !(shown[at + column] == next[at + column])) ++column;
      runs.push_back({row, first, column - first});
    }
  }
  return runs;
}

}  // namespace tapefront
