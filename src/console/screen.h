// The console model: 25 rows of 80 cells, the output position and the current colours, with the
// write, line end, scroll and control-byte rules of the text console. No I/O: a presenter shows it.
// It depends on nothing else: values are in range (foreground 0-31, background 0-15, rows 1-25,
// columns 1-80), which the console operations check.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/cell.h"

namespace tapefront {

inline constexpr int kScrollRows = 24;  // row 25 never scrolls

class Screen {
 public:
  Screen();

  void SetColor(int foreground);
  void SetColor(int foreground, int background);
  void ClearScreen();
  void MoveCursor(int row, int column);
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text);
  void TabTo(int column);
  void LineEnd();
  void RingBell() { ++pending_bells_; }

  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }

  // Moves the output position without the range rules, for a position the terminal reports.
  void PlaceOutput(int row, int column);

  // Counters a presenter consumes: bells to sound, and whether the screen was cleared or
  // scrolled.
  int TakeBells();
  unsigned Clears() const { return clears_; }
  // Changes only when the row is written to; unique across screens, so that a presenter may skip
  // a row whose stamp it has already shown.
  std::uint64_t RowStamp(int row) const { return row_stamps_[row - 1]; }
  unsigned Scrolls() const { return scrolls_; }

 private:
  void Put(unsigned char byte);
  void Show(unsigned char byte);
  void Tab();
  void ScrollUp();
  std::uint8_t Attribute() const { return MakeAttribute(foreground_, background_); }
  void Stamp(int row) { row_stamps_[row - 1] = ++last_stamp_; }

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  std::array<std::uint64_t, kRows> row_stamps_{};
  inline static std::uint64_t last_stamp_ = 0;
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  int pending_bells_ = 0;
  unsigned clears_ = 0;
  unsigned scrolls_ = 0;
};

}  // namespace tapefront
