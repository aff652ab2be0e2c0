// The presenter's changes: changed cells gathered into spans of one row and one pen, and written
// in the order that costs least in moves and pen changes.
#include <climits>
#include <cstring>

#include "console/posix/presenter.h"

namespace tapefront {
namespace {

// Runs this long or longer of one glyph go out as the glyph and a repeat count.
constexpr int kShortestRepeat = 6;
// Unchanged cells this many or fewer between changed ones may be written again rather than
// skipped, where that is shorter than the move.
constexpr int kLongestBridge = 3;
// The next span written is the cheapest to reach of this many unwritten ones, in reading order.
constexpr int kSpansConsidered = 16;

}  // namespace

void Presenter::CollectSpans(const Screen& screen, int row) {
  const Cell* cells = &screen.At(row + 1, 1);
  const auto& shown = shown_[row];
  const int columns = VisibleColumns();
  auto changed = [&](int column) {
    // The last cell of a terminal that scrolls on it is left alone; it is always blank here.
    if (last_cell_scrolls_ && row == rows_ - 1 && column == columns_ - 1) return false;
    return !(shown[column] == cells[column]);
  };
  int column = 0;
  while (column < columns) {
    if (!changed(column)) {
      ++column;
      continue;
    }
    Span span{row, column, column + 1, FullPenOf(cells[column])};
    const std::uint8_t attribute = cells[column].attribute;
    auto in_pen = [&](int at) {
      const Cell& cell = cells[at];
      if (cell.attribute == attribute) return glyphs_[cell.glyph].line_set == span.pen.line_set;
      return FullPenOf(cell) == span.pen;
    };
    for (column = span.end; column < columns; column = span.end) {
      if (changed(column)) {
        if (!in_pen(column)) break;
        span.end = column + 1;
        continue;
      }
      // A short stretch of unchanged cells in the span's pen is written again where that is
      // shorter than moving over it.
      int end = column;
      int bytes = 0;
      while (end < columns && !changed(end) && end - column < kLongestBridge && in_pen(end)) {
        bytes += glyphs_[cells[end].glyph].size;
        ++end;
      }
      if (end == columns || !changed(end) || bytes >= moves_.Length(row, column, row, end)) {
        break;
      }
      span.end = end;
    }
    spans_.push_back(span);
    column = span.end;
  }
}

// Writes the spans, each time the one cheapest to reach in moves and pen changes among the next
// few in reading order: a box's frame then goes out in one pen, row after row, rather than
// changing pens wherever two boxes share a row.
void Presenter::WriteSpans(const Screen& screen, const std::optional<Pen>& last_pen) {
  spans_.clear();
  pens_.Forget();
  for (int row = 0; row < VisibleRows(); ++row) {
    // Only rows written to since they were last shown are compared, and only those that differ
    // are looked at cell by cell.
    if (screen.RowStamp(row + 1) == shown_stamps_[row]) continue;
    shown_stamps_[row] = screen.RowStamp(row + 1);
    if (std::memcmp(&shown_[row][0], &screen.At(row + 1, 1), sizeof shown_[row]) != 0)
      CollectSpans(screen, row);
  }
  // The span held back to be written last, so that the terminal is left in that pen: after a
  // repaint, the screen's own, which the next small change most likely needs.
  std::size_t held = spans_.size();
  for (std::size_t at = 0; last_pen && at < spans_.size(); ++at) {
    if (spans_[at].pen == *last_pen) held = at;
  }
  std::size_t left = spans_.size();
  std::size_t first = 0;  // the first unwritten span
  while (first < spans_.size()) {
    std::size_t best = first;
    int best_cost = INT_MAX;
    int considered = 0;
    for (std::size_t at = first; at < spans_.size() && considered < kSpansConsidered; ++at) {
      const Span& span = spans_[at];
      if (span.written || (at == held && left > 1)) continue;
      ++considered;
      const int pen_cost = pens_.ChangeLength(pen_, span.pen);
      if (pen_cost >= best_cost) continue;
      const int cost = pen_cost + moves_.Length(cursor_row_, cursor_column_, span.row, span.start);
      if (cost < best_cost) {
        best = at;
        best_cost = cost;
        if (cost == 0) break;  // it goes on where the cursor stands, in the same pen
      }
    }
    WriteSpan(screen, spans_[best]);
    spans_[best].written = true;
    --left;
    while (first < spans_.size() && spans_[first].written) ++first;
  }
}

void Presenter::WriteSpan(const Screen& screen, const Span& span) {
  MoveTo(span.row, span.start);
  SetPen(span.pen);
  const Cell* cells = &screen.At(span.row + 1, 1);
  int column = span.start;
  while (column < span.end) {
    const Cell& cell = cells[column];
    const TerminalGlyph& glyph = glyphs_[cell.glyph];
    // Only single-byte glyphs are repeated, as ncurses does: terminals that take "rep" for
    // ASCII do not all repeat a multibyte character.
    const bool repeatable = glyph.size == 1 && !strings_.repeat.empty();
    int run = 1;
    while (repeatable && column + run < span.end && cells[column + run] == cell) ++run;
    if (run >= kShortestRepeat) {
      out_ += strings_.repeat(static_cast<unsigned char>(glyph.bytes[0]), run);
    } else {
      out_.append(glyph.bytes.data(), glyph.size);
      run = 1;
    }
    for (int at = column; at < column + run; ++at) shown_[span.row][at] = cell;
    column += run;
  }
  cursor_column_ = column;
  if (column == VisibleColumns()) cursor_row_ = cursor_column_ = -1;  // a pending wrap: unknown
}

}  // namespace tapefront
