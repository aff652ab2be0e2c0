// Shows the console model on the terminal through ncurses, writing only the cells that changed.
#pragma once

#include <array>
#include <string>

#include "console/screen.h"

namespace tapefront {

class Presenter {
 public:
  // Chooses glyphs and colours for the terminal ncurses has just taken over.
  void Configure();

  // Brings the terminal up to date with `screen`.
  void Show(const Screen& screen);

  // The terminal shows something else (a command wrote on it, or its size changed): the next
  // Show repaints everything.
  void Invalidate() { valid_ = false; }

  // A command wrote on the terminal, which now holds an unknown picture. Until the model is next
  // cleared only the cells the model changes are written, so that a notice can stand beside what
  // the command left; the next clear repaints everything.
  void ForeignOutput(const Screen& screen);

  // The escape sequence that makes a command write in these colours.
  std::string ColorSequence(int foreground, int background) const;

  bool TooSmall() const;

 private:
  enum class ColorMode { kSixteen, kEight, kNone };

  void Draw(int row, int column, const Cell& cell);
  short PairOf(int foreground, int background) const;
  void ShowSizeNotice();

  ColorMode color_mode_ = ColorMode::kNone;
  bool utf8_ = false;
  bool valid_ = false;
  bool foreign_ = false;
  unsigned clears_before_foreign_ = 0;
  std::array<std::array<Cell, kColumns>, kRows> shown_{};
};

}  // namespace tapefront
