// Pens on the terminal: a cell's DOS colours as terminal colours or, without colours, as
// attributes; and what changes the terminal from one pen to another, made of its terminfo
// strings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/cell.h"
#include "console/posix/parameter_string.h"

namespace tapefront {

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

class TerminalPens {
 public:
  // Reads the terminal's strings and colours once its terminfo entry is loaded; in a UTF-8
  // locale the line set is never entered.
  void Load(bool utf8);
  // The foreground colours (0-15) shown in bold where the terminal shows no colours.
  void SetEmphasised(const std::array<bool, 16>& emphasised) { emphasised_ = emphasised; }

  bool HasLineSet() const { return !strings_.enter_line_set.empty(); }
  // The pen of `cell`, without the line set its glyph may need.
  Pen PenOf(const Cell& cell) const;
  // What takes the terminal from pen `from` (unknown when empty) to `to`, built once for each
  // pair of pens until Forget.
  const std::string& Change(const std::optional<Pen>& from, const Pen& to);
  int ChangeLength(const std::optional<Pen>& from, const Pen& to) {
    return static_cast<int>(Change(from, to).size());
  }
  // Drops the changes built so far: the few pairs one update uses are kept, no more.
  void Forget() { changes_.clear(); }

 private:
  enum class ColorMode { kSixteen, kEight, kNone };
  // The terminal's strings, looked up once; the colours expanded at their first use.
  struct Strings {
    std::string reset, bold, blink, reverse, enter_line_set, exit_line_set;
    ParameterString foreground, background;
    std::array<std::optional<std::string>, 16> foregrounds{}, backgrounds{};
    bool reset_ends_line_set = false;  // or may leave it as it was
  };
  struct ChangeBytes {
    std::uint32_t pens;  // the two pens' keys
    std::string bytes;
  };

  std::string BuildChange(const std::optional<Pen>& from, const Pen& to);
  const std::string& Foreground(int color);
  const std::string& Background(int color);

  Strings strings_;
  ColorMode color_mode_ = ColorMode::kNone;
  std::array<bool, 16> emphasised_{};
  std::vector<ChangeBytes> changes_;
};

}  // namespace tapefront
