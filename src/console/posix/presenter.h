// Shows the console model on the terminal: keeps what the terminal shows, and writes only the
// cells that changed, with the shortest moves and attribute changes the terminal's terminfo
// entry offers. Output is collected and written in one piece.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "console/screen.h"

namespace tapefront {

class Presenter {
 public:
  // Reads the terminal's capabilities once its terminfo entry is loaded.
  void Configure();
  void SetTerminalSize(int rows, int columns);

  // Whether the terminal can show `screen`: every cell beyond its rows and columns is a blank.
  // Otherwise Show puts up a notice that asks for a larger terminal instead.
  bool Fits(const Screen& screen) const;

  // Brings the terminal up to date with `screen`.
  void Show(const Screen& screen);
  // Sounds the bell with the next Show.
  void Ring();

  // The terminal shows something else (its size changed, or it was given away): the next Show
  // repaints everything.
  void Invalidate();

  // A command wrote on the terminal and left the cursor at `row`, `column`. Until the model is
  // next cleared only the cells the model changes are written, so that a notice can stand beside
  // what the command left; the next clear repaints everything.
  void ForeignOutput(const Screen& screen, int row, int column);

  // Puts the cursor at the output position and the colours in force, for a command to write on.
  void HandOver(const Screen& screen);

 private:
  struct Pen {
    int foreground = -1;  // terminal colour numbers; -1 is the terminal's default
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool line_set = false;  // the terminal's alternate (line drawing) character set
    bool operator==(const Pen&) const = default;
  };
  struct Glyph {
    std::string bytes;
    bool line_set = false;
  };
  enum class ColorMode { kSixteen, kEight, kNone };

  // The terminal's strings, looked up once; the parameterised ones as formats.
  struct Strings {
    std::string reset, bold, blink, reverse, enter_line_set, exit_line_set, clear, bell, right1,
        left1, scroll_forward;
    std::string foreground, background, position, right, column, row, scroll_region;
  };

  int VisibleRows() const { return std::min(rows_, kRows); }
  int VisibleColumns() const { return std::min(columns_, kColumns); }
  void LoadStrings();
  // Collects what brings the terminal up to date with `screen`, without writing it yet.
  void Update(const Screen& screen);
  Pen PenOf(const Cell& cell) const;
  Glyph GlyphOf(std::uint8_t byte) const;
  void SetPen(Pen pen);
  void MoveTo(int row, int column);
  void Repaint(const Screen& screen);
  void FollowScrolls(const Screen& screen);
  void WriteRow(const Screen& screen, int row);
  void ShowSizeNotice(const Screen& screen);
  void Flush();

  Strings strings_;
  ColorMode color_mode_ = ColorMode::kNone;
  bool utf8_ = false;
  int rows_ = kRows;
  int columns_ = kColumns;
  std::string line_set_;  // the terminal's acsc pairs
  bool back_color_erase_ = false;
  bool last_cell_scrolls_ = false;
  std::string repeat_;  // repeats one character, as a format

  std::array<std::array<Cell, kColumns>, kRows> shown_{};
  bool valid_ = false;
  bool notice_shown_ = false;  // the size notice stands, for this size
  bool foreign_ = false;
  unsigned clears_before_foreign_ = 0;
  unsigned scrolls_shown_ = 0;  // the model's scroll count at the last update
  std::optional<Pen> pen_;      // unknown when empty
  int cursor_row_ = -1;         // 0-based; -1 when unknown
  int cursor_column_ = -1;
  std::string out_;
};

}  // namespace tapefront
