// A command line split into words as DOS start-up code splits a command tail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tapefront {

// Blanks separate words; a double quote opens or closes a quoted stretch and is removed.
std::vector<std::string> SplitCommandTail(std::string_view line);

}  // namespace tapefront
