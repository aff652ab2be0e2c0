// Simple forms: literal text, an optional %i before the first parameter, and %p1%d and %p2%d
// at most once each, in either order; "%%" is a literal percent sign.
#include "console/posix/parameter_string.h"

#include "console/posix/terminfo.h"

namespace tapefront {

// An empty format is never simple: operator() answers it before the interpreter is reached, and
// Length gets its 0 through ExpandedLength.
ParameterString::ParameterString(std::string format) : format_(std::move(format)) {
  simple_ = !format_.empty() && Parse();
}

// Cuts the format into pieces of text, each followed by at most one parameter: "\E[%i%p1%d;%p2%dH"
// gives ESC [ with 1, ";" with 2 and "H" with 0, so literal_length_ is 4 and Length(4, 9) is 4 + 1
// + 2 = 7. After a false return the pieces may be half filled, but simple_ stays false and they go
// unread.
bool ParameterString::Parse() {
  int piece = 0;
  bool seen[3] = {false, false, false};
  for (std::size_t at = 0; at < format_.size(); ++at) {
    const char c = format_[at];
    if (c != '%') {
      pieces_[piece].text += c;
      continue;
    }
    const std::string_view rest = std::string_view(format_).substr(at);
    if (rest.starts_with("%%")) {
      pieces_[piece].text += '%';
      ++at;
    } else if (rest.starts_with("%i") && !seen[1] && !seen[2] && increment_ == 0) {
      increment_ = 1;
      ++at;
    } else if ((rest.starts_with("%p1%d") || rest.starts_with("%p2%d")) && piece < 2) {
      const int parameter = rest[2] - '0';
      if (seen[parameter]) return false;
      seen[parameter] = true;
      pieces_[piece++].parameter = parameter;
      // Together with the loop's own step this passes all five characters.
      at += 4;
    } else {
      return false;
    }
  }
  for (const auto& each : pieces_) literal_length_ += static_cast<int>(each.text.size());
  uses_[1] = seen[1];
  uses_[2] = seen[2];
  return true;
}

std::string ParameterString::operator()(int first, int second) const {
  if (format_.empty()) return {};
  if (!simple_) return FillParameters(format_, first, second);
  std::string text;
  for (const auto& piece : pieces_) {
    text += piece.text;
    if (piece.parameter != 0)
      text += std::to_string((piece.parameter == 1 ? first : second) + increment_);
  }
  return text;
}

int ParameterString::ExpandedLength(int first, int second) const {
  return static_cast<int>((*this)(first, second).size());
}

}  // namespace tapefront
