// What a terminal or console window too small for the screen shows instead: the rule for when it
// is too small, and the program's notice laid out for it, the same on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/presentation.h"
#include "console/screen.h"

namespace tapefront {

// Whether `rows` x `columns` cells show `screen` whole: every cell beyond them is a blank.
bool ScreenFits(const Screen& screen, int rows, int columns);

// The program's notice that asks for a larger `display` ("terminal", "console") than this `rows`
// x `columns` one, broken at blanks into lines one column short of its width, so that no line
// makes it wrap or scroll; none when the program has given no notice.
std::vector<std::string> SizeNoticeLines(const Screen& screen, const Presentation& presentation,
                                         std::string_view display, int rows, int columns);

}  // namespace tapefront
