// What the program tells the console about its screen, so that the console shows cells and
// colours without knowing what the boxes mean.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace tapefront {

// A display too small for the screen: what it is called ("terminal", "console"), the cells the
// screen needs and the cells it has.
struct SizeShortfall {
  std::string_view display;
  int columns_needed = 0;
  int rows_needed = 0;
  int columns = 0;
  int rows = 0;
};

struct Presentation {
  // By foreground colour (0-15): the colours that mark something, which a display without
  // colours shows in bold.
  std::array<bool, 16> emphasised{};
  // The notice shown instead of the screen while the display is too small, in one piece; the
  // console breaks it into lines.
  std::function<std::string(const SizeShortfall&)> size_notice;
};

}  // namespace tapefront
