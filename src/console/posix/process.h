// Starting a program and waiting for it to end.
#pragma once

#include <functional>
#include <string_view>

#include "console/console.h"
#include "console/posix/command_line.h"

namespace tapefront {

struct SpawnOutcome {
  int error = 0;  // an errno value when the program could not be started
  CommandResult result;
};

// Starts `plan` with the program's environment and default signal handling, and waits for it.
SpawnOutcome SpawnAndWait(const LaunchPlan& plan);

// Runs a command line as this platform runs it (see command_line.h), writing "Bad command or
// file name" on `screen` when there is no such program. `hand_over` runs just before the program
// starts, `take_back` right after it ended. An interpreter that cannot start is fatal.
CommandResult RunCommandLine(std::string_view line, Screen& screen,
                             const std::function<void()>& hand_over,
                             const std::function<void()>& take_back);

}  // namespace tapefront
