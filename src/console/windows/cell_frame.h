// The model as console cells: the Unicode form of each code page 437 byte and the console's
// attribute word, and the runs of cells that differ between two frames. The console has no blink
// attribute, so blinking cells are shown in two phases by a timer. Plain values only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

namespace tapefront {

struct ConsoleCell {
  char16_t character = u' ';
  std::uint16_t attributes = 0x07;  // foreground in bits 0-3, background in bits 4-6
  bool operator==(const ConsoleCell&) const = default;
};

using CellFrame = std::array<ConsoleCell, kRows * kColumns>;

// The screen's cells; in the hidden phase a blinking cell is a blank in its own colours. Never
// its background as foreground too: wine's terminal output loses the background of the cells
// that follow such a cell.
CellFrame MakeCellFrame(const Screen& screen, bool blink_hidden);

// `lines` of ASCII text from the top left, light grey on black like everything else.
CellFrame TextFrame(const std::vector<std::string>& lines);

bool HasBlinkingCells(const Screen& screen);

// A stretch of changed cells in one row, 0-based.
struct CellRun {
  int row = 0;
  int first_column = 0;
  int length = 0;
  bool operator==(const CellRun&) const = default;
};

// The runs of cells in which `next` differs from `shown`, row by row, left to right.
std::vector<CellRun> ChangedRuns(const CellFrame& shown, const CellFrame& next);

}  // namespace tapefront
