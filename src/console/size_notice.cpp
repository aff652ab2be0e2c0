// The size rule, and the notice laid out.
#include "console/size_notice.h"

#include <algorithm>

namespace tapefront {
namespace {

// Cells that show nothing, whatever their colour, and may therefore lie beyond a small display.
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

}  // namespace

bool ScreenFits(const Screen& screen, int rows, int columns) {
  if (rows >= kRows && columns >= kColumns) return true;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = row > rows ? 1 : columns + 1; column <= kColumns; ++column) {
      if (!Blank(screen.At(row, column))) return false;
    }
  }
  return true;
}

// A screen needs row 25 only where something stands on it; every other screen fits 80x24.
std::vector<std::string> SizeNoticeLines(const Screen& screen, const Presentation& presentation,
                                         std::string_view display, int rows, int columns) {
  if (!presentation.size_notice) return {};
  int rows_needed = kScrollRows;
  for (int column = 1; column <= kColumns; ++column) {
    if (!Blank(screen.At(kRows, column))) rows_needed = kRows;
  }
  const std::string notice =
      presentation.size_notice({display, kColumns, rows_needed, columns, rows});
  return Wrapped(notice, static_cast<std::size_t>(std::max(columns - 1, 1)));
}

}  // namespace tapefront
