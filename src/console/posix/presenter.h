// Shows the console model on the terminal by difference: keeps what the terminal shows, follows
// the model's scrolls, and writes only the cells that changed, with the shortest moves and pen
// changes the terminal's terminfo entry offers (terminal_pens.h, terminal_glyphs.h), in an order
// that keeps changes of pen few (presenter_spans.cpp). Output is collected and written in one
// piece.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/posix/cursor_moves.h"
#include "console/posix/parameter_string.h"
#include "console/posix/terminal_glyphs.h"
#include "console/posix/terminal_pens.h"
#include "console/presentation.h"
#include "console/screen.h"

namespace tapefront {

class Presenter {
 public:
  // Reads the terminal's capabilities once its terminfo entry is loaded.
  void Configure();
  void SetTerminalSize(int rows, int columns);
  // The colours the program emphasises and its size notice.
  void SetPresentation(const Presentation& presentation);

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
  // The terminal's strings the updates are made of, looked up once.
  struct Strings {
    std::string clear, bell, scroll_forward;
    ParameterString scroll_region, repeat;  // repeat: one character, a number of times
  };
  // Changed cells of one row in one pen, written in one piece.
  struct Span {
    int row = 0;
    int start = 0;
    int end = 0;  // one past the last
    Pen pen;
    bool written = false;
  };

  int VisibleRows() const { return std::min(rows_, kRows); }
  int VisibleColumns() const { return std::min(columns_, kColumns); }
  // Collects what brings the terminal up to date with `screen`, without writing it yet.
  void Update(const Screen& screen);
  Pen FullPenOf(const Cell& cell) const;  // with the line set the glyph needs
  void SetPen(Pen pen);
  void MoveTo(int row, int column);
  // Clears the terminal in `pen` and puts the cursor home.
  void Clear(const Pen& pen);
  // Returns the pen of the blank the terminal was cleared with.
  Pen Repaint(const Screen& screen);
  void FollowScrolls(const Screen& screen);
  void CollectSpans(const Screen& screen, int row);
  // Writes the changes; the terminal is left in `last_pen` where a span needs it.
  void WriteSpans(const Screen& screen, const std::optional<Pen>& last_pen);
  void WriteSpan(const Screen& screen, const Span& span);
  void ShowSizeNotice(const Screen& screen);
  void Flush();

  Presentation presentation_;
  Strings strings_;
  TerminalPens pens_;
  TerminalGlyphs glyphs_;
  int rows_ = kRows;
  int columns_ = kColumns;
  bool back_color_erase_ = false;
  bool last_cell_scrolls_ = false;
  CursorMoves moves_;

  std::array<std::array<Cell, kColumns>, kRows> shown_{};
  static constexpr std::uint64_t kNoStamp = ~std::uint64_t{0};  // a row stamp no screen has
  std::array<std::uint64_t, kRows> shown_stamps_{};  // the screen's row stamps when last shown
  bool valid_ = false;
  bool notice_shown_ = false;  // the size notice stands, for this size
  bool foreign_ = false;
  unsigned clears_before_foreign_ = 0;
  unsigned scrolls_shown_ = 0;  // the model's scroll count at the last update
  std::optional<Pen> pen_;      // unknown when empty
  int cursor_row_ = -1;         // 0-based; -1 when unknown
  int cursor_column_ = -1;
  std::string out_;
  std::vector<Span> spans_;
};

}  // namespace tapefront
