// The presenter: DOS colours to terminal pens, code page 437 to glyphs, and output by difference
// against what the terminal already shows. The escape sequences come from the terminal's
// terminfo entry as ncurses loaded it.
#include "console/posix/presenter.h"

#include <cstdlib>
#include <vector>

#include "console/cp437.h"
#include "console/posix/locale_text.h"
#include "console/posix/palette.h"
#include "console/posix/terminfo.h"
#include "console/utf8.h"

namespace tapefront {
namespace {

// The line-set letter (as terminfo's acsc names it) a terminal without Unicode draws a code
// page glyph with; 0 for none.
char LineSetLetter(std::uint8_t byte) {
  switch (byte) {
    case 179: return 'x';
    case 196: return 'q';
    case 218: return 'l';
    case 191: return 'k';
    case 192: return 'm';
    case 217: return 'j';
    case 197: return 'n';
    case 195: return 't';
    case 180: return 'u';
    case 194: return 'w';
    case 193: return 'v';
    case 176: return 'h';
    case 177:
    case 178: return 'a';
    case 219: return '0';
    case 16:
    case 26: return '+';
    case 17:
    case 27: return ',';
    case 24:
    case 30: return '-';
    case 25:
    case 31: return '.';
    case 4: return '`';
    case 248: return 'f';
    case 241: return 'g';
    case 249:
    case 250:
    case 254: return '~';
    case 243: return 'y';
    case 242: return 'z';
    case 227: return '{';
    case 156: return '}';
    default: return 0;
  }
}

std::string Fill(const std::string& format, int first, int second = 0) {
  return format.empty() ? std::string() : FillParameters(format, first, second);
}

// Cells that show nothing, whatever their colour, and may therefore lie beyond a small terminal.
bool Blank(const Cell& cell) {
  return cell.glyph == ' ' || cell.glyph == 0 || cell.glyph == 255;
}

// `text` broken into lines of at most `width` characters, at blanks where it can be.
std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.size(), start + width);
    if (end < text.size()) {
      const std::size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank > start) end = blank;
    }
    lines.push_back(text.substr(start, end - start));
    start = end;
    while (start < text.size() && text[start] == ' ') ++start;
  }
  return lines;
}

// Runs this long or longer of one glyph go out as the glyph and a repeat count.
constexpr int kShortestRepeat = 6;
// Unchanged cells this many or fewer between changed ones are written again rather than skipped.
constexpr int kLongestBridge = 3;

}  // namespace

void Presenter::Configure() {
  utf8_ = LocaleIsUtf8();
  const char* no_color = std::getenv("NO_COLOR");
  const int colors = Number("colors");
  color_mode_ = ColorMode::kNone;
  LoadStrings();
  if ((no_color == nullptr || *no_color == '\0') && !strings_.foreground.empty() &&
      !strings_.background.empty()) {
    if (colors >= 16)
      color_mode_ = ColorMode::kSixteen;
    else if (colors >= 8)
      color_mode_ = ColorMode::kEight;
  }
  line_set_ = strings_.enter_line_set.empty() ? std::string() : Capability("acsc");
  back_color_erase_ = Flag("bce") && !strings_.clear.empty();
  last_cell_scrolls_ = Flag("am") && !Flag("xenl");
  repeat_ = Capability("rep");
  Invalidate();
}

void Presenter::LoadStrings() {
  strings_ = {Capability("sgr0"),  Capability("bold"),  Capability("blink"), Capability("rev"),
              Capability("smacs"), Capability("rmacs"), Capability("clear"), Capability("bel"),
              Capability("cuf1"),  Capability("cub1"),  Capability("ind"),   Capability("setaf"),
              Capability("setab"), Capability("cup"),   Capability("cuf"),   Capability("hpa"),
              Capability("vpa"),   Capability("csr")};
  // In UTF-8 the line set is never entered, so the reset need not leave it each time.
  const std::string& exit_line_set = strings_.exit_line_set;
  if (utf8_ && !exit_line_set.empty() && strings_.reset.starts_with(exit_line_set) &&
      strings_.reset.size() > exit_line_set.size()) {
    strings_.reset.erase(0, exit_line_set.size());
  }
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
  if (rows_ >= kRows && columns_ >= kColumns) return true;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = row > rows_ ? 1 : columns_ + 1; column <= kColumns; ++column) {
      if (!Blank(screen.At(row, column))) return false;
    }
  }
  return true;
}

Presenter::Pen Presenter::PenOf(const Cell& cell) const {
  Pen pen;
  const int foreground = cell.Foreground();
  const int background = cell.Background();
  pen.blink = cell.Blinks();
  switch (color_mode_) {
    case ColorMode::kSixteen:
      pen.foreground = AnsiColor(foreground);
      pen.background = AnsiColor(background);
      break;
    case ColorMode::kEight:
      pen.foreground = AnsiColor(foreground & 7);
      pen.background = AnsiColor(background);
      pen.bold = foreground >= 8;
      break;
    case ColorMode::kNone:
      // The roles stay visible: a light background as reverse video, the bright colours the
      // focus and the marker use as bold.
      pen.reverse = background == 7;
      pen.bold = foreground == 12 || foreground == 14 || foreground == 15 || foreground == 9;
      break;
  }
  return pen;
}

Presenter::Glyph Presenter::GlyphOf(std::uint8_t byte) const {
  if (utf8_) return {byte == 0 ? std::string(" ") : Utf8(Cp437Glyph(byte).unicode), false};
  const char letter = LineSetLetter(byte);
  if (letter != 0) {
    // acsc pairs a letter with the character the terminal's line set draws it with.
    for (std::size_t at = 0; at + 1 < line_set_.size(); at += 2) {
      if (line_set_[at] == letter) return {std::string(1, line_set_[at + 1]), true};
    }
  }
  return {std::string(1, Cp437Glyph(byte).ascii), false};
}

void Presenter::SetPen(Pen pen) {
  if (pen_ && *pen_ == pen) return;
  Pen now = pen_.value_or(Pen{});
  const bool must_reset = !pen_ || (now.bold && !pen.bold) || (now.blink && !pen.blink) ||
                          (now.reverse && !pen.reverse) ||
                          (now.foreground >= 0 && pen.foreground < 0) ||
                          (now.background >= 0 && pen.background < 0);
  if (must_reset) {
    out_ += strings_.reset;
    const bool reset_ends_line_set =
        strings_.exit_line_set.empty() ||
        strings_.reset.find(strings_.exit_line_set) != std::string::npos;
    now = Pen{};
    // Where the reset may leave the line set as it was and that is unknown, set it either way.
    now.line_set = reset_ends_line_set ? false : (pen_ ? pen_->line_set : !pen.line_set);
  }
  if (pen.bold && !now.bold) out_ += strings_.bold;
  if (pen.blink && !now.blink) out_ += strings_.blink;
  if (pen.reverse && !now.reverse) out_ += strings_.reverse;
  std::string colors;
  if (pen.foreground >= 0 && pen.foreground != now.foreground)
    colors = Fill(strings_.foreground, pen.foreground);
  if (pen.background >= 0 && pen.background != now.background) {
    const std::string background = Fill(strings_.background, pen.background);
    // Two ANSI colour changes in one sequence: "ESC[96m ESC[44m" as "ESC[96;44m".
    if (colors.size() > 3 && colors.starts_with("\x1b[") && colors.back() == 'm' &&
        background.starts_with("\x1b[") && background.back() == 'm') {
      colors.back() = ';';
      colors += background.substr(2);
    } else {
      colors += background;
    }
  }
  out_ += colors;
  if (pen.line_set != now.line_set)
    out_ += pen.line_set ? strings_.enter_line_set : strings_.exit_line_set;
  pen_ = pen;
}

void Presenter::MoveTo(int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  std::string best = Fill(strings_.position, row, column);
  auto consider = [&best](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  if (row == cursor_row_ && cursor_column_ >= 0) {
    const int distance = column - cursor_column_;
    if (distance > 0) consider(distance == 1 ? strings_.right1 : Fill(strings_.right, distance));
    if (distance < 0 && distance >= -4 && !strings_.left1.empty()) {
      std::string back;
      for (int step = 0; step < -distance; ++step) back += strings_.left1;
      consider(back);
    }
    consider(Fill(strings_.column, column));
  } else if (column == cursor_column_ && cursor_row_ >= 0) {
    consider(Fill(strings_.row, row));
  }
  out_ += best;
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
  if (!valid_) Repaint(screen);
  for (int row = 0; row < VisibleRows(); ++row) WriteRow(screen, row);
  valid_ = true;
}

// Clears the terminal in the most common colour of the model, where the terminal clears in the
// current background, and takes the cells that colour as already shown.
void Presenter::Repaint(const Screen& screen) {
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
  SetPen(back_color_erase_ && !larger ? PenOf(blank) : Pen{});
  out_ += strings_.clear;
  cursor_row_ = cursor_column_ = 0;
  const bool cleared_in_colour = back_color_erase_ && !larger;
  for (auto& row : shown_) {
    for (auto& cell : row) {
      // Without that, no cell counts as shown and every one is written.
      cell = cleared_in_colour ? blank : Cell{0, 0xFF};
    }
  }
  valid_ = true;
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
    out_ += Fill(strings_.scroll_region, 0, bottom);
    cursor_row_ = cursor_column_ = -1;  // setting the region may move the cursor
  }
  MoveTo(bottom, 0);
  for (int line = 0; line < count; ++line) out_ += strings_.scroll_forward;
  if (!whole_terminal) {
    out_ += Fill(strings_.scroll_region, 0, rows_ - 1);
    cursor_row_ = cursor_column_ = -1;
  }
  for (int row = 0; row <= bottom; ++row) {
    // The new rows at the bottom are in whatever colour the terminal chose: write them all.
    if (row + count <= bottom) {
      shown_[row] = shown_[row + count];
    } else {
      shown_[row].fill(Cell{0, 0xFF});
    }
  }
}

void Presenter::WriteRow(const Screen& screen, int row) {
  const int columns = VisibleColumns();
  auto changed = [&](int column) {
    // The last cell of a terminal that scrolls on it is left alone; it is always blank here.
    if (last_cell_scrolls_ && row == rows_ - 1 && column == columns_ - 1) return false;
    return !(shown_[row][column] == screen.At(row + 1, column + 1));
  };
  int column = 0;
  while (column < columns) {
    if (!changed(column)) {
      ++column;
      continue;
    }
    MoveTo(row, column);
    while (column < columns) {
      if (!changed(column)) {
        // Bridge a short stretch of unchanged cells in the same pen instead of moving over it.
        int end = column;
        while (end < columns && !changed(end) && end - column <= kLongestBridge) ++end;
        const bool bridge = end < columns && changed(end) && end - column <= kLongestBridge;
        bool same_pen = bridge;
        for (int at = column; same_pen && at < end; ++at) {
          same_pen = pen_ && PenOf(screen.At(row + 1, at + 1)) == *pen_ &&
                     !GlyphOf(screen.At(row + 1, at + 1).glyph).line_set;
        }
        if (!same_pen) break;
      }
      const Cell& cell = screen.At(row + 1, column + 1);
      const Glyph glyph = GlyphOf(cell.glyph);
      Pen pen = PenOf(cell);
      pen.line_set = glyph.line_set;
      SetPen(pen);
      int run = 1;
      while (column + run < columns && screen.At(row + 1, column + run + 1) == cell &&
             changed(column + run)) {
        ++run;
      }
      // Only single-byte glyphs are repeated, as ncurses does: terminals that take "rep" for
      // ASCII do not all repeat a multibyte character.
      if (run >= kShortestRepeat && !repeat_.empty() && glyph.bytes.size() == 1) {
        out_ += Fill(repeat_, static_cast<unsigned char>(glyph.bytes[0]), run);
      } else {
        out_ += glyph.bytes;
        run = 1;
      }
      for (int at = column; at < column + run; ++at) shown_[row][at] = cell;
      column += run;
      cursor_column_ = column;
      if (column == columns) cursor_row_ = cursor_column_ = -1;  // a pending wrap: unknown
    }
  }
}

// Every screen fits 80x24 unless a label moved the output onto row 25.
void Presenter::ShowSizeNotice(const Screen& screen) {
  if (notice_shown_) return;  // keys are refused meanwhile, so the model stays as it was
  int rows_needed = kScrollRows;
  for (int column = 1; column <= kColumns; ++column) {
    if (!Blank(screen.At(kRows, column))) rows_needed = kRows;
  }
  const std::string notice = "tapefront needs a terminal of at least " + std::to_string(kColumns) +
                             "x" + std::to_string(rows_needed) + "; this one is " +
                             std::to_string(columns_) + "x" + std::to_string(rows_) +
                             ". Make it larger to go on. Until then keys only ring the bell; "
                             "Ctrl-C ends tapefront.";
  SetPen(Pen{});
  out_ += strings_.clear;
  cursor_row_ = cursor_column_ = 0;
  // One column short of the edge, so that no line makes the terminal wrap or scroll.
  const auto lines = Wrapped(notice, static_cast<std::size_t>(std::max(columns_ - 1, 1)));
  for (int row = 0; row < static_cast<int>(lines.size()) && row < rows_; ++row) {
    MoveTo(row, 0);
    out_ += lines[static_cast<std::size_t>(row)];
    cursor_column_ += static_cast<int>(lines[static_cast<std::size_t>(row)].size());
  }
  Invalidate();
  notice_shown_ = true;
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
  SetPen(PenOf(Cell{' ', MakeAttribute(screen.Foreground(), screen.Background())}));
  Flush();
}

void Presenter::Flush() {
  WriteOut(out_);
  out_.clear();
}

}  // namespace tapefront
