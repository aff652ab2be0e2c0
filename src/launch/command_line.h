// How a command line becomes a program and its arguments: through the interpreter that COMSPEC
// names, or, without one, split into words as DOS start-up code splits a command tail and the
// first word found on PATH, then in tapefront's own helper folder. No shell ever sees the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/command_tail.h"

namespace tapefront {

struct LaunchPlan {
  std::string program;            // the file to start
  std::vector<std::string> argv;  // its arguments, argv[0] first
};

// The directories to search: `path` itself, or the system's default path when it is empty, so
// that an unset PATH never means the current folder.
std::string SearchPath(std::string_view path);

// The first executable file named `name` in the directories of `path`; a name with a slash is
// taken as it stands.
std::optional<std::string> FindProgram(std::string_view name, std::string_view path);

// Why `file` cannot be started, in the system's words; empty when it can.
std::string WhyNotExecutable(const std::string& file);
// Why starting `file` failed with `error`: where `file` is a script whose interpreter line names
// a program that cannot be started, that program and why, instead of words about `file`.
std::string WhyNotStarted(const std::string& file, int error);

// The folder of programs that come with tapefront, beside its executable; nullopt when the
// executable cannot be located.
std::optional<std::string> HelperFolder();

// The interpreter with "/C" and the line; nullopt when `comspec` is unusable.
std::optional<LaunchPlan> PlanThroughInterpreter(std::string_view line, std::string_view comspec,
                                                 std::string_view path);

// The line's own words; nullopt when its first word is no program on `path` nor in `helpers`.
std::optional<LaunchPlan> PlanDirect(std::string_view line, std::string_view path,
                                     const std::optional<std::string>& helpers);

// One sentence for the user on where `name` was looked for, naming near misses: a file of that
// name that is not executable, or one whose name differs only in case.
std::string ExplainNotFound(std::string_view name, std::string_view path_variable,
                            const std::optional<std::string>& helpers);

}  // namespace tapefront
