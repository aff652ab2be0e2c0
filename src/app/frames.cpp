// Frames and the title frame.
#include "app/frames.h"

#include <string>

#include "app/colours.h"
#include "app/shared_values.h"
#include "console/console.h"

namespace tapefront {
namespace {

// Draws single-line boxes at the console's cursor in the colours already set. DrawFrame leaves the
// top and bottom rows to DrawEdge and writes the two sides itself, so the inside stays untouched.
// DrawTitleFrame sets its colours first, then clears, writes and frames.
void DrawEdge(int row, int left, int right, int first, int last) {
  MoveCursor(row, left);
  WriteText(Chr(first));
  // Right must exceed left, or the cast wraps to a huge count; 8 and 72 give 63.
  WriteText(
      std::string(static_cast<std::size_t>(right - left - 1), static_cast<char>(kHorizontal)));
  WriteLine(Chr(last));
}

}  // namespace

int BoxColor() {
  return DrawOnly ? kNormalColor : kFocusColor;
}

void DrawFrame(int top, int bottom, int left, int right) {
  DrawEdge(top, left, right, kTopLeft, kTopRight);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    MoveCursor(row, left);
    WriteText(Chr(kVertical));
    MoveCursor(row, right);
    WriteText(Chr(kVertical));
  }
  DrawEdge(bottom, left, right, kBottomLeft, kBottomRight);
}

void DrawTitleFrame() {
  SetColor(kNormalColor, kScreenBackground);
  ClearScreen();
  WriteLine("");
  WriteLine("");
  TabTo(10);
  WriteLine(kTitleLine);
  TabTo(22);
  WriteLine(kNoticeLine);
  DrawFrame(2, 5, 8, 72);
}

}  // namespace tapefront
