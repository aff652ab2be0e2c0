// Pens: the colour modes, the attributes that stand in for colours, and the shortest change of
// pen, colours joined into one sequence where they can be.
#include "console/posix/terminal_pens.h"

#include <cstdlib>

#include "console/posix/palette.h"
#include "console/posix/terminfo.h"

namespace tapefront {

void TerminalPens::Load(bool utf8) {
  strings_ = {
      .reset = Capability("sgr0"),
      .bold = Capability("bold"),
      .blink = Capability("blink"),
      .reverse = Capability("rev"),
      .enter_line_set = Capability("smacs"),
      .exit_line_set = Capability("rmacs"),
      .foreground = ParameterString(Capability("setaf")),
      .background = ParameterString(Capability("setab")),
  };
  // In UTF-8 the line set is never entered, so the reset need not leave it each time.
  const std::string& exit_line_set = strings_.exit_line_set;
  if (utf8 && !exit_line_set.empty() && strings_.reset.starts_with(exit_line_set) &&
      strings_.reset.size() > exit_line_set.size()) {
    strings_.reset.erase(0, exit_line_set.size());
  }
  strings_.reset_ends_line_set =
      exit_line_set.empty() || strings_.reset.find(exit_line_set) != std::string::npos;

  const char* no_color = std::getenv("NO_COLOR");
  const int colors = Number("colors");
  color_mode_ = ColorMode::kNone;
  if ((no_color == nullptr || *no_color == '\0') && !strings_.foreground.empty() &&
      !strings_.background.empty()) {
    if (colors >= 16)
      color_mode_ = ColorMode::kSixteen;
    else if (colors >= 8)
      color_mode_ = ColorMode::kEight;
  }
  Forget();  // built from the strings replaced
}

Pen TerminalPens::PenOf(const Cell& cell) const {
  Pen pen;
  const int foreground = cell.Foreground();
  const int background = cell.Background();
  pen.blink = cell.Blinks();
  switch (color_mode_) {
    case ColorMode::kSixteen:
      pen.foreground = AnsiColor(foreground);
      pen.background = AnsiColor(background);
      break;
    case ColorMode::kEight:
      pen.foreground = AnsiColor(foreground & 7);
      pen.background = AnsiColor(background);
      pen.bold = foreground >= 8;
      break;
    case ColorMode::kNone:
      // The roles stay visible: a light background as reverse video, the colours the program
      // emphasises as bold.
      pen.reverse = background == 7;
      pen.bold = emphasised_[static_cast<std::size_t>(foreground & 15)];
      break;
  }
  return pen;
}

const std::string& TerminalPens::Foreground(int color) {
  auto& cached = strings_.foregrounds[color & 15];
  if (!cached) cached = strings_.foreground(color);
  return *cached;
}

const std::string& TerminalPens::Background(int color) {
  auto& cached = strings_.backgrounds[color & 15];
  if (!cached) cached = strings_.background(color);
  return *cached;
}

const std::string& TerminalPens::Change(const std::optional<Pen>& from, const Pen& to) {
  const std::uint32_t pens = (from ? from->Key() : 0xFFFFu) << 16 | to.Key();
  for (const auto& known : changes_) {
    if (known.pens == pens) return known.bytes;
  }
  return changes_.emplace_back(ChangeBytes{pens, BuildChange(from, to)}).bytes;
}

std::string TerminalPens::BuildChange(const std::optional<Pen>& from, const Pen& pen) {
  if (from && *from == pen) return {};
  std::string out;
  Pen now = from.value_or(Pen{});
  const bool must_reset = !from || (now.bold && !pen.bold) || (now.blink && !pen.blink) ||
                          (now.reverse && !pen.reverse) ||
                          (now.foreground >= 0 && pen.foreground < 0) ||
                          (now.background >= 0 && pen.background < 0);
  if (must_reset) {
    out += strings_.reset;
    now = Pen{};
    // Where the reset may leave the line set as it was and that is unknown, set it either way.
    now.line_set = strings_.reset_ends_line_set ? false : (from ? from->line_set : !pen.line_set);
  }
  if (pen.bold && !now.bold) out += strings_.bold;
  if (pen.blink && !now.blink) out += strings_.blink;
  if (pen.reverse && !now.reverse) out += strings_.reverse;
  std::string colors;
  if (pen.foreground >= 0 && pen.foreground != now.foreground) colors = Foreground(pen.foreground);
  if (pen.background >= 0 && pen.background != now.background) {
    const std::string& background = Background(pen.background);
    // Two ANSI colour changes in one sequence: "ESC[96m ESC[44m" as "ESC[96;44m".
    if (colors.size() > 3 && colors.starts_with("\x1b[") && colors.back() == 'm' &&
        background.starts_with("\x1b[") && background.back() == 'm') {
      colors.back() = ';';
      colors += background.substr(2);
    } else {
      colors += background;
    }
  }
  out += colors;
  if (pen.line_set != now.line_set)
    out += pen.line_set ? strings_.enter_line_set : strings_.exit_line_set;
  return out;
}

}  // namespace tapefront
