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
#include "console/size_notice.h"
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
  repeat_ = ParameterString(Capability("rep"));
  moves_.Load();
  LoadGlyphs();
  Invalidate();
}

void Presenter::LoadGlyphs() {
  for (int byte = 0; byte < 256; ++byte) glyphs_[byte] = GlyphOf(static_cast<std::uint8_t>(byte));
}

void Presenter::LoadStrings() {
  strings_ = {Capability("sgr0"),
              Capability("bold"),
              Capability("blink"),
              Capability("rev"),
              Capability("smacs"),
              Capability("rmacs"),
              Capability("clear"),
              Capability("bel"),
              Capability("ind"),
              ParameterString(Capability("setaf")),
              ParameterString(Capability("setab")),
              ParameterString(Capability("csr")),
              {},
              {},
              false};
  // In UTF-8 the line set is never entered, so the reset need not leave it each time.
  const std::string& exit_line_set = strings_.exit_line_set;
  if (utf8_ && !exit_line_set.empty() && strings_.reset.starts_with(exit_line_set) &&
      strings_.reset.size() > exit_line_set.size()) {
    strings_.reset.erase(0, exit_line_set.size());
  }
  strings_.reset_ends_line_set =
      exit_line_set.empty() || strings_.reset.find(exit_line_set) != std::string::npos;
  pen_changes_.clear();  // built from the strings replaced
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
      // The roles stay visible: a light background as reverse video, the colours the program
      // emphasises as bold.
      pen.reverse = background == 7;
      pen.bold = presentation_.emphasised[static_cast<std::size_t>(foreground & 15)];
      break;
  }
  return pen;
}

Presenter::Glyph::Glyph(std::string_view glyph_bytes, bool in_line_set)
    : size(static_cast<std::uint8_t>(std::min(glyph_bytes.size(), bytes.size()))),
      line_set(in_line_set) {
  std::copy_n(glyph_bytes.begin(), size, bytes.begin());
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

Presenter::Pen Presenter::FullPenOf(const Cell& cell) const {
  Pen pen = PenOf(cell);
  pen.line_set = glyphs_[cell.glyph].line_set;
  return pen;
}

const std::string& Presenter::Color(bool foreground, int color) {
  auto& cached = (foreground ? strings_.foregrounds : strings_.backgrounds)[color & 15];
  if (!cached) cached = (foreground ? strings_.foreground : strings_.background)(color);
  return *cached;
}

const std::string& Presenter::KnownPenChange(const std::optional<Pen>& from, const Pen& to) {
  const std::uint32_t pens = (from ? from->Key() : 0xFFFFu) << 16 | to.Key();
  for (const auto& known : pen_changes_) {
    if (known.pens == pens) return known.bytes;
  }
  return pen_changes_.emplace_back(PenChangeBytes{pens, PenChange(from, to)}).bytes;
}

int Presenter::PenChangeLength(const std::optional<Pen>& from, const Pen& to) {
  return static_cast<int>(KnownPenChange(from, to).size());
}

void Presenter::SetPen(Pen pen) {
  if (pen_ && *pen_ == pen) return;
  out_ += KnownPenChange(pen_, pen);
  pen_ = pen;
}

std::string Presenter::PenChange(const std::optional<Pen>& from, const Pen& pen) {
  if (from && *from == pen) return {};
  std::string out;
  Pen now = from.value_or(Pen{});
  const bool must_reset = !from || (now.bold && !pen.bold) || (now.blink && !pen.blink) ||
                          (now.reverse && !pen.reverse) ||
                          (now.foreground >= 0 && pen.foreground < 0) ||
                          (now.background >= 0 && pen.background < 0);
  if (must_reset) {
    out += strings_.reset;
    now = Pen{};
    // Where the reset may leave the line set as it was and that is unknown, set it either way.
    now.line_set = strings_.reset_ends_line_set ? false : (from ? from->line_set : !pen.line_set);
  }
  if (pen.bold && !now.bold) out += strings_.bold;
  if (pen.blink && !now.blink) out += strings_.blink;
  if (pen.reverse && !now.reverse) out += strings_.reverse;
  std::string colors;
  if (pen.foreground >= 0 && pen.foreground != now.foreground) colors = Color(true, pen.foreground);
  if (pen.background >= 0 && pen.background != now.background) {
    const std::string& background = Color(false, pen.background);
    // Two ANSI colour changes in one sequence: "ESC[96m ESC[44m" as "ESC[96;44m".
    if (colors.size() > 3 && colors.starts_with("\x1b[") && colors.back() == 'm' &&
        background.starts_with("\x1b[") && background.back() == 'm') {
      colors.back() = ';';
      colors += background.substr(2);
    } else {
      colors += background;
    }
  }
  out += colors;
  if (pen.line_set != now.line_set)
    out += pen.line_set ? strings_.enter_line_set : strings_.exit_line_set;
  return out;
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
Presenter::Pen Presenter::Repaint(const Screen& screen) {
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
  Clear(cleared_in_colour ? PenOf(blank) : Pen{});
  for (auto& row : shown_) {
    for (auto& cell : row) {
      // Without that, no cell counts as shown and every one is written.
      cell = cleared_in_colour ? blank : Cell{0, 0xFF};
    }
  }
  shown_stamps_.fill(kNoStamp);
  return PenOf(blank);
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
  SetPen(PenOf(Cell{' ', MakeAttribute(screen.Foreground(), screen.Background())}));
  Flush();
}

void Presenter::Flush() {
  WriteOut(out_);
  out_.clear();
}

}  // namespace tapefront
