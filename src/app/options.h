// The command line: no arguments start the program; --help and --version answer and end.
#pragma once

#include <optional>

namespace tapefront {

// The exit code when the arguments are handled without starting the program.
std::optional<int> HandleArguments(int argc, char** argv);

}  // namespace tapefront
