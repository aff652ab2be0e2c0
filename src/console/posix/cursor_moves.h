// The shortest cursor move between two cells that the terminal's own strings offer: an address,
// a column or row address, steps, a carriage return, and a line feed or line up combined with a
// move within the line. Lengths are known without building the moves, so that the order of
// writes can be chosen by them.
#pragma once

#include <string>

#include "console/posix/parameter_string.h"

namespace tapefront {

class CursorMoves {
 public:
  // Reads the strings from the loaded terminfo entry and the terminal's output modes.
  void Load();

  // Rows and columns count from 0; a `from_row` of -1 is an unknown position.
  int Length(int from_row, int from_column, int row, int column) const;
  void Append(std::string& out, int from_row, int from_column, int row, int column) const;

 private:
  enum class Way { kAddress, kInRow, kDown, kUp, kRowAddress };
  Way Best(int from_row, int from_column, int row, int column, int& length) const;
  // Within a row; -1 when the terminal offers no way.
  int InRow(int from, int to, std::string* out) const;

  ParameterString address_, column_address_, row_address_, right_;
  std::string right1_, left1_, down1_, up1_, return_;
};

}  // namespace tapefront
