// The presenter: DOS colours to terminal colour pairs, code page 437 to glyphs, and output by
// difference against what the terminal already shows.
#include "console/presenter.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/palette.h"

namespace tapefront {
namespace {

// Line-drawing and symbol glyphs a terminal without Unicode can still draw.
chtype AlternateGlyph(std::uint8_t byte) {
  switch (byte) {
    case 179:
      return ACS_VLINE;
    case 196:
      return ACS_HLINE;
    case 218:
      return ACS_ULCORNER;
    case 191:
      return ACS_URCORNER;
    case 192:
      return ACS_LLCORNER;
    case 217:
      return ACS_LRCORNER;
    case 197:
      return ACS_PLUS;
    case 195:
      return ACS_LTEE;
    case 180:
      return ACS_RTEE;
    case 194:
      return ACS_TTEE;
    case 193:
      return ACS_BTEE;
    case 176:
      return ACS_BOARD;
    case 177:
    case 178:
      return ACS_CKBOARD;
    case 219:
      return ACS_BLOCK;
    case 16:
    case 26:
      return ACS_RARROW;
    case 17:
    case 27:
      return ACS_LARROW;
    case 24:
    case 30:
      return ACS_UARROW;
    case 25:
    case 31:
      return ACS_DARROW;
    case 4:
      return ACS_DIAMOND;
    case 248:
      return ACS_DEGREE;
    case 241:
      return ACS_PLMINUS;
    case 249:
    case 250:
    case 254:
      return ACS_BULLET;
    case 243:
      return ACS_LEQUAL;
    case 242:
      return ACS_GEQUAL;
    case 227:
      return ACS_PI;
    case 156:
      return ACS_STERLING;
    default:
      // The cast through unsigned char keeps a value above 127 from being sign-extended into the
      // attribute bits of the chtype.
      return static_cast<unsigned char>(Cp437Glyph(byte).ascii);
  }
}

}  // namespace

// Must run after curses has started and the locale is set, since nl_langinfo answers for the
// current locale.
void Presenter::Configure() {
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  color_mode_ = ColorMode::kNone;
  const char* no_color = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset. start_color is tried last, only when colours are wanted; it
  // also sets COLORS and COLOR_PAIRS, which are read just below.
  if (has_colors() && (no_color == nullptr || *no_color == '\0') && start_color() == OK) {
    // Sixteen foregrounds on eight backgrounds take pairs 1 to 128, so the pair count must exceed
    // 128; eight by eight fit in pairs 0 to 63.
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
      color_mode_ = ColorMode::kSixteen;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      color_mode_ = ColorMode::kEight;
    }
  }
  if (color_mode_ != ColorMode::kNone) {
    const int foregrounds = color_mode_ == ColorMode::kSixteen ? 16 : 8;
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      for (int background = 0; background < 8; ++background) {
        const short pair = PairOf(foreground, background);
        if (pair > 0) init_pair(pair, AnsiColor(foreground), AnsiColor(background));
      }
    }
  }
  // shown_ holds model cells, not how they were drawn, so without this the comparison in Show
  // would miss a new choice of glyphs or colours.
  valid_ = false;
}

// Pair 0 is the terminal's default and cannot be set; with only 64 pairs black on black gives it
// up, and its cells are drawn as blanks in light grey on black, which looks the same.
short Presenter::PairOf(int foreground, int background) const {
  // Foreground 14 on background 1 gives 1 + 14 * 8 + 1 = 114 here; with eight colours it gives 6 *
  // 8 + 1 = 49, and Draw adds the lost brightness as bold.
  if (color_mode_ == ColorMode::kSixteen)
    return static_cast<short>(1 + foreground * 8 + background);
  return static_cast<short>((foreground & 7) * 8 + background);
}

bool Presenter::TooSmall() const {
  return LINES < kRows || COLS < kColumns;
}

void Presenter::Show(const Screen& screen) {
  if (TooSmall()) {
    ShowSizeNotice();
    // Once the terminal is large enough again the notice has to go, so the next full Show repaints
    // every cell.
    valid_ = false;
    return;
  }
  // ForeignOutput noted the clear count, say 3. While it stays 3 only changed cells are drawn over
  // the command's output; a ClearScreen makes it 4 and forces the full repaint.
  if (foreign_ && screen.Clears() != clears_before_foreign_) {
    foreign_ = false;
    valid_ = false;
  }
  if (!valid_) {
    // Makes the coming doupdate wipe the terminal and redraw it whole; ncurses would otherwise
    // skip cells it believes are already right.
    clearok(curscr, TRUE);
    erase();
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      Cell& shown = shown_[row - 1][column - 1];
      if (valid_ && shown == cell) continue;
      Draw(row, column, cell);
      shown = cell;
    }
  }
  valid_ = true;
  wnoutrefresh(stdscr);
  doupdate();
}

void Presenter::Draw(int row, int column, const Cell& cell) {
  int foreground = cell.Foreground();
  const int background = cell.Background();
  std::uint8_t glyph = cell.glyph;
  attr_t attributes = cell.Blinks() ? A_BLINK : A_NORMAL;
  short pair = 0;
  switch (color_mode_) {
    case ColorMode::kSixteen:
      pair = PairOf(foreground, background);
      break;
    case ColorMode::kEight:
      if (foreground >= 8) attributes |= A_BOLD;
      pair = PairOf(foreground, background);
      if (pair == 0) {
        pair = PairOf(7, 0);
        glyph = ' ';
      }
      break;
    case ColorMode::kNone:
      // The roles stay visible: a light background as reverse video, the bright colours the
      // focus and the marker use as bold.
      if (background == 7) attributes |= A_REVERSE;
      if (foreground == 12 || foreground == 14 || foreground == 15 || foreground == 9)
        attributes |= A_BOLD;
      break;
  }
  if (utf8_) {
    wchar_t text[2] = {static_cast<wchar_t>(Cp437Glyph(glyph).unicode), L'\0'};
    if (glyph == 0) text[0] = L' ';
    cchar_t character;
    setcchar(&character, text, attributes, pair, nullptr);
    // Curses counts from 0. In the lower right corner of a terminal of exactly 80x25 this call
    // reports an error although the character is placed.
    mvadd_wch(row - 1, column - 1, &character);
  } else {
    mvaddch(row - 1, column - 1, AlternateGlyph(glyph) | attributes | COLOR_PAIR(pair));
  }
}

void Presenter::ShowSizeNotice() {
  erase();
  const std::string notice = "tapefront needs a terminal of 80x25; this one is " +
                             std::to_string(COLS) + "x" + std::to_string(LINES) + ".";
  // Cut at COLS so that the notice stays on the first row instead of wrapping.
  mvaddnstr(0, 0, notice.c_str(), COLS);
  wnoutrefresh(stdscr);
  doupdate();
}

void Presenter::ForeignOutput(const Screen& screen) {
  // valid_ stays as it is, so the following Show compares with the cells drawn before the command
  // and leaves its output standing.
  foreign_ = true;
  clears_before_foreign_ = screen.Clears();
}

std::string Presenter::ColorSequence(int foreground, int background) const {
  auto capability = [](const char* name, int value) -> std::string {
    char* format = tigetstr(name);
    if (format == nullptr || format == reinterpret_cast<char*>(-1)) return {};
    const char* text = value < 0 ? format : tiparm(format, value);
    return text != nullptr ? text : "";
  };
  // The reset comes first because it would undo the bold and colours that follow.
  std::string sequence = capability("sgr0", -1);
  if (color_mode_ == ColorMode::kNone) return sequence;
  const bool bright_as_bold = color_mode_ == ColorMode::kEight && (foreground & 8) != 0;
  if (bright_as_bold) sequence += capability("bold", -1);
  // With eight colours foreground 14 becomes bold plus colour 6; with sixteen it stays 14.
  const int shown = color_mode_ == ColorMode::kSixteen ? foreground & 15 : foreground & 7;
  sequence += capability("setaf", AnsiColor(shown));
  sequence += capability("setab", AnsiColor(background & 7));
  return sequence;
}

}  // namespace tapefront
