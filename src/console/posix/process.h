// Starting a program and waiting for it to end.
#pragma once

#include <functional>
#include <string_view>

#include "console/console.h"
#include "console/posix/command_line.h"

namespace tapefront {

// Runs a command line as this platform runs it (see command_line.h), writing "Bad command or
// file name" on `screen` when there is no such program. `hand_over` runs just before the program
// starts, `take_back` right after it ended. An interpreter that cannot start is fatal.
CommandResult RunCommandLine(std::string_view line, Screen& screen,
                             const std::function<void()>& hand_over,
                             const std::function<void()>& take_back);

}  // namespace tapefront
