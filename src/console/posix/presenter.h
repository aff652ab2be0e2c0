// Shows the console model on the terminal: keeps what the terminal shows, and writes only the
// cells that changed, with the shortest moves and attribute changes the terminal's terminfo
// entry offers, in an order that keeps changes of pen few. Output is collected and written in
// one piece.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/posix/cursor_moves.h"
#include "console/posix/parameter_string.h"
#include "console/presentation.h"
#include "console/screen.h"

namespace tapefront {

class Presenter {
 public:
  // Reads the terminal's capabilities once its terminfo entry is loaded.
  void Configure();
  void SetTerminalSize(int rows, int columns);
  // The colours the program emphasises and its size notice.
  void SetPresentation(const Presentation& presentation) { presentation_ = presentation; }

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
    // The pen in 14 bits.
    std::uint16_t Key() const {
      return static_cast<std::uint16_t>((foreground + 1) | (background + 1) << 5 | bold << 10 |
                                        blink << 11 | reverse << 12 | line_set << 13);
    }
  };
  // A glyph's bytes in the terminal's character set, at most four.
  struct Glyph {
    Glyph() = default;
    Glyph(std::string_view glyph_bytes, bool in_line_set);
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
    bool line_set = false;
  };
  enum class ColorMode { kSixteen, kEight, kNone };

  // The terminal's strings, looked up once; the colours expanded at their first use.
  struct Strings {
    std::string reset, bold, blink, reverse, enter_line_set, exit_line_set, clear, bell,
        scroll_forward;
    ParameterString foreground, background, scroll_region;
    std::array<std::optional<std::string>, 16> foregrounds, backgrounds;
    bool reset_ends_line_set = false;  // or may leave it as it was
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
  void LoadStrings();
  // Collects what brings the terminal up to date with `screen`, without writing it yet.
  void Update(const Screen& screen);
  Pen PenOf(const Cell& cell) const;
  Pen FullPenOf(const Cell& cell) const;  // with the line set the glyph needs
  Glyph GlyphOf(std::uint8_t byte) const;
  void LoadGlyphs();
  const std::string& Color(bool foreground, int color);
  // What takes the terminal from pen `from` (unknown when empty) to `to`.
  std::string PenChange(const std::optional<Pen>& from, const Pen& to);
  // The same, built once for each pair of pens until the next update.
  const std::string& KnownPenChange(const std::optional<Pen>& from, const Pen& to);
  int PenChangeLength(const std::optional<Pen>& from, const Pen& to);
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
  ColorMode color_mode_ = ColorMode::kNone;
  bool utf8_ = false;
  int rows_ = kRows;
  int columns_ = kColumns;
  std::string line_set_;  // the terminal's acsc pairs
  bool back_color_erase_ = false;
  bool last_cell_scrolls_ = false;
  ParameterString repeat_;  // repeats one character
  CursorMoves moves_;
  std::array<Glyph, 256> glyphs_;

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
  struct PenChangeBytes {
    std::uint32_t pens;  // the two pens' keys
    std::string bytes;
  };
  std::vector<PenChangeBytes> pen_changes_;  // the few pairs a screen uses
};

}  // namespace tapefront
