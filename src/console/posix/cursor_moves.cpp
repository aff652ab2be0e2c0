// Cursor moves from the terminfo entry: cup, hpa, vpa, cuf, cuf1, cub1, cud1, cuu1 and cr.
#include "console/posix/cursor_moves.h"

#include <termios.h>
#include <unistd.h>

#include "console/posix/terminfo.h"

namespace tapefront {
namespace {

// Steps left beyond this many cost more than any address.
constexpr int kMostStepsLeft = 4;

int Size(const std::string& text) {
  return static_cast<int>(text.size());
}

}  // namespace

void CursorMoves::Load() {
  address_ = ParameterString(Capability("cup"));
  column_address_ = ParameterString(Capability("hpa"));
  row_address_ = ParameterString(Capability("vpa"));
  right_ = ParameterString(Capability("cuf"));
  right1_ = Capability("cuf1");
  left1_ = Capability("cub1");
  down1_ = Capability("cud1");
  up1_ = Capability("cuu1");
  return_ = Capability("cr");
  // Where the terminal driver turns a line feed into CR LF, or a CR into a line feed, those
  // strings do not do what they say.
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) != 0) modes.c_oflag = OPOST | ONLCR | OCRNL;  // unknown
  const bool raw = (modes.c_oflag & OPOST) == 0;
  // A line feed that also returns the carriage would land in column 0, while Best counts on down
  // and up keeping the column.
  if (!raw && (modes.c_oflag & ONLCR) != 0) {
    if (down1_.find('\n') != std::string::npos) down1_.clear();
    if (up1_.find('\n') != std::string::npos) up1_.clear();
  }
  if (!raw && (modes.c_oflag & OCRNL) != 0) return_.clear();
}

// Measures each way that applies and keeps the shortest; on a tie the one considered first wins.
// With a null `out` only the length is returned, so Best can price a move that Append builds later
// by the same choice.
int CursorMoves::InRow(int from, int to, std::string* out) const {
  if (from == to) return 0;
  enum class Step { kNone, kReturn, kReturnRight, kRight1, kRight, kLeft, kColumn } step{};
  int best = -1;
  auto consider = [&](int length, Step way) {
    if (best < 0 || length < best) {
      best = length;
      step = way;
    }
  };
  if (!return_.empty() && to == 0) consider(Size(return_), Step::kReturn);
  // With a one-byte return and a four-byte right_(3), going from column 70 to 3 costs 5 this way.
  // Column 0 is left to the plain return, as terminals commonly take a count of 0 for 1.
  if (!return_.empty() && to > 0 && !right_.empty())
    consider(Size(return_) + right_.Length(to), Step::kReturnRight);
  if (to == from + 1 && !right1_.empty()) consider(Size(right1_), Step::kRight1);
  if (to > from && !right_.empty()) consider(right_.Length(to - from), Step::kRight);
  // With a one-byte left1_, column 10 to 7 costs 3; 10 to 5 would be five steps and is not
  // considered.
  if (to < from && from - to <= kMostStepsLeft && !left1_.empty())
    consider(Size(left1_) * (from - to), Step::kLeft);
  if (!column_address_.empty()) consider(column_address_.Length(to), Step::kColumn);
  if (out == nullptr || best < 0) return best;
  switch (step) {
    case Step::kNone: break;
    case Step::kReturn: *out += return_; break;
    case Step::kReturnRight: *out += return_ + right_(to); break;
    case Step::kRight1: *out += right1_; break;
    case Step::kRight: *out += right_(to - from); break;
    case Step::kLeft:
      for (int count = 0; count < from - to; ++count) *out += left1_;
      break;
    case Step::kColumn: *out += column_address_(to); break;
  }
  return best;
}

// Starts from the full address, the one way that needs no known position, and gives it up only for
// something strictly shorter. The other ways all end with a move within the row, so without one
// the address stands.
CursorMoves::Way CursorMoves::Best(int from_row, int from_column, int row, int column,
                                   int& length) const {
  Way way = Way::kAddress;
  length = address_.Length(row, column);
  if (from_row < 0 || from_column < 0) return way;
  const int in_row = InRow(from_column, column, nullptr);
  if (in_row < 0) return way;
  auto consider = [&](int candidate, Way candidate_way) {
    if (candidate < length) {
      length = candidate;
      way = candidate_way;
    }
  };
  if (row == from_row) consider(in_row, Way::kInRow);
  // The column is unchanged after the step, so the move within the row is priced from from_column:
  // a one-byte down1_ and a four-byte column move make 5.
  if (row == from_row + 1 && !down1_.empty()) consider(Size(down1_) + in_row, Way::kDown);
  if (row == from_row - 1 && !up1_.empty()) consider(Size(up1_) + in_row, Way::kUp);
  if (row != from_row && !row_address_.empty())
    consider(row_address_.Length(row) + in_row, Way::kRowAddress);
  return way;
}

int CursorMoves::Length(int from_row, int from_column, int row, int column) const {
  if (row == from_row && column == from_column) return 0;
  int length = 0;
  Best(from_row, from_column, row, column, length);
  return length;
}

void CursorMoves::Append(std::string& out, int from_row, int from_column, int row,
                         int column) const {
  if (row == from_row && column == from_column) return;
  int length = 0;
  // Length asks Best as well, so the way written here is the one that was priced.
  switch (Best(from_row, from_column, row, column, length)) {
    // The address sets row and column together, so it must skip the move within the row that
    // completes the other ways.
    case Way::kAddress: out += address_(row, column); return;
    case Way::kInRow: break;
    case Way::kDown: out += down1_; break;
    case Way::kUp: out += up1_; break;
    case Way::kRowAddress: out += row_address_(row); break;
  }
  // The row is right by now; when the columns are equal too, this appends nothing.
  InRow(from_column, column, &out);
}

}  // namespace tapefront
