// How a command line becomes a program and its arguments: through the interpreter that COMSPEC
// names, or, without one, split into words as DOS start-up code splits a command tail and the
// first word found on PATH. No shell ever sees the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/command_tail.h"

namespace tapefront {

struct LaunchPlan {
  std::string program;            // the file to start
  std::vector<std::string> argv;  // its arguments, argv[0] first
};

// The first executable file named `name` in the directories of `path`; a name with a slash is
// taken as it stands.
std::optional<std::string> FindProgram(std::string_view name, std::string_view path);

bool IsExecutableFile(const std::string& file);

// The interpreter with "/C" and the line; nullopt when `comspec` is unusable.
std::optional<LaunchPlan> PlanThroughInterpreter(std::string_view line, std::string_view comspec,
                                                 std::string_view path);

// The line's own words; nullopt when its first word is no program on `path`.
std::optional<LaunchPlan> PlanDirect(std::string_view line, std::string_view path);

}  // namespace tapefront
