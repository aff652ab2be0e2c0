// A failure the user can act on: one line that says what to do, and the exit status.
#pragma once

#include <string>

namespace tapefront::tape {

struct Failure {
  std::string message;
  int exit_code = 1;
};

}  // namespace tapefront::tape
