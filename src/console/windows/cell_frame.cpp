// Model cells to console cells, and the difference between two frames.
#include "console/windows/cell_frame.h"

#include "console/cp437.h"

namespace tapefront {

// Flattens the screen model, or plain text lines, into row-major frames of console cells and finds
// the stretches that differ between two frames. No state is kept here: the caller holds the frame
// last shown and passes it to ChangedRuns.
CellFrame MakeCellFrame(const Screen& screen, bool blink_hidden) {
  CellFrame frame;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      const bool hidden = cell.Blinks() && blink_hidden;
      // The model counts from 1 and the frame from 0, so row 2, column 1 lands at index 80.
      frame[(row - 1) * kColumns + column - 1] = {
          hidden ? u' ' : static_cast<char16_t>(Cp437Glyph(cell.glyph).unicode),
          static_cast<std::uint16_t>(cell.Foreground() | (cell.Background() << 4))};
    }
  }
  return frame;
}

CellFrame TextFrame(const std::vector<std::string>& lines) {
  CellFrame frame;
  for (std::size_t row = 0; row < lines.size() && row < kRows; ++row) {
    // Text beyond the frame is cut off, not wrapped; cells no text reaches stay default blanks.
    for (std::size_t column = 0; column < lines[row].size() && column < kColumns; ++column)
      frame[row * kColumns + column].character = static_cast<unsigned char>(lines[row][column]);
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
      // Changes in columns 3 to 5 give first 3 and length 3; a run ends with its row at the
      // latest.
      const int first = column;
      while (column < kColumns && !(shown[at + column] == next[at + column])) ++column;
      runs.push_back({row, first, column - first});
    }
  }
  return runs;
}

}  // namespace tapefront
