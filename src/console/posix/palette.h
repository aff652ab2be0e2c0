// The 16-colour text palette in terminal colour numbers. DOS counts blue as 1 and red as 4, the
// terminal's ANSI order the other way round (and cyan with brown likewise).
#pragma once

#include <array>

namespace tapefront {

inline constexpr std::array<short, 8> kAnsiOfDos = {
    0,  // black
    4,  // blue
    2,  // green
    6,  // cyan
    1,  // red
    5,  // magenta
    3,  // brown (ANSI yellow)
    7,  // light grey (ANSI white)
};

// Foreground 0-15 as a terminal colour of 16: the bright half is the normal half plus 8.
constexpr short AnsiColor(int dos) {
  return static_cast<short>(kAnsiOfDos[dos & 7] + (dos & 8));
}

}  // namespace tapefront
