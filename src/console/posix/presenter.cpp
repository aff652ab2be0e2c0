// The presenter: output by difference against what the terminal already shows, repaints, the
// model's scrolls followed, the size notice. The escape sequences come from the terminal's
// terminfo entry as ncurses loaded it.
#include "console/posix/presenter.h"

#include <vector>

#include "console/posix/locale_text.h"
#include "console/posix/terminfo.h"
#include "console/size_notice.h"

namespace tapefront {

void Presenter::Configure() {
  const bool utf8 = LocaleIsUtf8();
  pens_.Load(utf8);
  pens_.SetEmphasised(presentation_.emphasised);
  strings_ = {
      .clear = Capability("clear"),
      .bell = Capability("bel"),
      .scroll_forward = Capability("ind"),
      .scroll_region = ParameterString(Capability("csr")),
      .repeat = ParameterString(Capability("rep")),
  };
  glyphs_.Load(utf8, pens_.HasLineSet() ? Capability("acsc") : std::string());
  back_color_erase_ = Flag("bce") && !strings_.clear.empty();
  last_cell_scrolls_ = Flag("am") && !Flag("xenl");
  moves_.Load();
  Invalidate();
}

void Presenter::SetPresentation(const Presentation& presentation) {
  presentation_ = presentation;
  pens_.SetEmphasised(presentation.emphasised);
}

void Presenter::Invalidate() {
  valid_ = false;
  notice_shown_ = false;
  foreign_ = false;
  pen_.reset();
  cursor_row_ = cursor_column_ = -1;
}

void Presenter::SetTerminalSize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  Invalidate();
}

bool Presenter::Fits(const Screen& screen) const {
  return ScreenFits(screen, rows_, columns_);
}

Pen Presenter::FullPenOf(const Cell& cell) const {
  Pen pen = pens_.PenOf(cell);
  pen.line_set = glyphs_[cell.glyph].line_set;
  return pen;
}

void Presenter::SetPen(Pen pen) {
  if (pen_ && *pen_ == pen) return;
  out_ += pens_.Change(pen_, pen);
  pen_ = pen;
}

void Presenter::MoveTo(int row, int column) {
  moves_.Append(out_, cursor_row_, cursor_column_, row, column);
  cursor_row_ = row;
  cursor_column_ = column;
}

void Presenter::Show(const Screen& screen) {
  Update(screen);
  Flush();
}

void Presenter::Update(const Screen& screen) {
  if (!Fits(screen)) {
    ShowSizeNotice(screen);
    return;
  }
  if (notice_shown_) Invalidate();
  if (foreign_ && screen.Clears() != clears_before_foreign_) Invalidate();
  if (foreign_ && valid_) FollowScrolls(screen);
  scrolls_shown_ = screen.Scrolls();
  std::optional<Pen> last_pen;
  if (!valid_) last_pen = Repaint(screen);
  WriteSpans(screen, last_pen);
  valid_ = true;
}

// Clears the terminal in the most common colour of the model, where the terminal clears in the
// current background, and takes the cells that colour as already shown.
Pen Presenter::Repaint(const Screen& screen) {
  std::array<int, 256> blanks{};  // by attribute
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      if (cell.glyph == ' ') ++blanks[cell.attribute];
    }
  }
  Cell blank{' ', 0x07};
  for (int attribute = 0; attribute < 256; ++attribute) {
    if (blanks[attribute] > blanks[blank.attribute])
      blank.attribute = static_cast<std::uint8_t>(attribute);
  }
  const bool larger = rows_ > kRows || columns_ > kColumns;
  const bool cleared_in_colour = back_color_erase_ && !larger;
  Clear(cleared_in_colour ? pens_.PenOf(blank) : Pen{});
  for (auto& row : shown_) {
    for (auto& cell : row) {
      // Without that, no cell counts as shown and every one is written.
      cell = cleared_in_colour ? blank : Cell{0, 0xFF};
    }
  }
  shown_stamps_.fill(kNoStamp);
  return pens_.PenOf(blank);
}

// The model's rows 1-24 scrolled: what a command left on the terminal, which the model does not
// hold, moves up with them as it would on a console.
void Presenter::FollowScrolls(const Screen& screen) {
  const unsigned scrolled = screen.Scrolls() - scrolls_shown_;
  if (scrolled == 0) return;
  const int bottom = std::min(kScrollRows, rows_) - 1;
  const bool whole_terminal = bottom == rows_ - 1;
  if (strings_.scroll_forward.empty() || (!whole_terminal && strings_.scroll_region.empty())) {
    Invalidate();  // it cannot scroll only those rows: show the model alone
    return;
  }
  const int count = static_cast<int>(std::min<unsigned>(scrolled, bottom + 1));
  if (!whole_terminal) {
    out_ += strings_.scroll_region(0, bottom);
    cursor_row_ = cursor_column_ = -1;  // setting the region may move the cursor
  }
  MoveTo(bottom, 0);
  for (int line = 0; line < count; ++line) out_ += strings_.scroll_forward;
  if (!whole_terminal) {
    out_ += strings_.scroll_region(0, rows_ - 1);
    cursor_row_ = cursor_column_ = -1;
  }
  for (int row = 0; row <= bottom; ++row) {
    // The new rows at the bottom are in whatever colour the terminal chose: write them all.
    if (row + count <= bottom) {
      shown_[row] = shown_[row + count];
    } else {
      shown_[row].fill(Cell{0, 0xFF});
    }
    shown_stamps_[row] = kNoStamp;
  }
}

void Presenter::ShowSizeNotice(const Screen& screen) {
  if (notice_shown_) return;  // keys are refused meanwhile, so the model stays as it was
  Clear(Pen{});
  const auto lines = SizeNoticeLines(screen, presentation_, "terminal", rows_, columns_);
  for (int row = 0; row < static_cast<int>(lines.size()) && row < rows_; ++row) {
    MoveTo(row, 0);
    out_ += lines[static_cast<std::size_t>(row)];
    cursor_column_ += static_cast<int>(lines[static_cast<std::size_t>(row)].size());
  }
  Invalidate();
  notice_shown_ = true;
}

void Presenter::Clear(const Pen& pen) {
  SetPen(pen);
  out_ += strings_.clear;
  cursor_row_ = cursor_column_ = 0;
}

void Presenter::Ring() {
  out_ += strings_.bell;
}

void Presenter::ForeignOutput(const Screen& screen, int row, int column) {
  foreign_ = true;
  clears_before_foreign_ = screen.Clears();
  scrolls_shown_ = screen.Scrolls();
  pen_.reset();
  cursor_row_ = row - 1;
  cursor_column_ = column - 1;
}

void Presenter::HandOver(const Screen& screen) {
  Update(screen);
  MoveTo(screen.Row() - 1, std::min(screen.Column(), kColumns) - 1);
  SetPen(pens_.PenOf(Cell{' ', MakeAttribute(screen.Foreground(), screen.Background())}));
  Flush();
}

void Presenter::Flush() {
  WriteOut(out_);
  out_.clear();
}

}  // namespace tapefront
