// What a terminal or console window too small for the screen shows instead: the rule for when it
// is too small, and the notice, the same on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace tapefront {

// Whether `rows` x `columns` cells show `screen` whole: every cell beyond them is a blank.
bool ScreenFits(const Screen& screen, int rows, int columns);

// The notice that asks for a larger `display` ("terminal", "console") than this `rows` x
// `columns` one, broken at blanks into lines one column short of its width, so that no line
// makes it wrap or scroll.
std::vector<std::string> SizeNoticeLines(const Screen& screen, std::string_view display, int rows,
                                         int columns);

}  // namespace tapefront
