// A parameterised terminal string, read once at set-up. The simple forms most terminals use for
// cursor moves ("\E[%i%p1%d;%p2%dH") are filled in here, by length as well, so that choosing
// between moves costs no interpreter run; any other form goes through the terminfo interpreter.
#pragma once

#include <string>

namespace tapefront {

class ParameterString {
 public:
  ParameterString() = default;
  explicit ParameterString(std::string format);

  bool empty() const { return format_.empty(); }
  // The string with its parameters filled in; empty when the terminal lacks it.
  std::string operator()(int first, int second = 0) const;
  // Its length, without building it where the form is simple.
  int Length(int first, int second = 0) const {
    if (!simple_) return ExpandedLength(first, second);
    return literal_length_ + (uses_[1] ? Digits(first + increment_) : 0) +
           (uses_[2] ? Digits(second + increment_) : 0);
  }

 private:
  struct Piece {
    std::string text;
    int parameter = 0;  // the parameter printed in decimal after `text` (1 or 2); 0 for none
  };
  bool Parse();
  int ExpandedLength(int first, int second) const;
  static int Digits(int value) {
    if (value >= 0 && value < 10) return 1;
    if (value >= 0 && value < 100) return 2;
    return static_cast<int>(std::to_string(value).size());
  }

  std::string format_;
  bool simple_ = false;
  int increment_ = 0;  // %i: the parameters count from 1
  Piece pieces_[3];
  int literal_length_ = 0;
  bool uses_[3] = {false, false, false};  // which parameters it prints
};

}  // namespace tapefront
