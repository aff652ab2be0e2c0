// Running the user's command line: the program found, started and waited for, and the failures
// of a run told as the user reads them.
#pragma once

#include <string_view>

#include "console/console_interface.h"

namespace tapefront {

// The terminal's side of a run: handed over just before the program starts, taken back as soon
// as it has ended.
class CommandHandOver {
 public:
  virtual void HandOver() = 0;
  virtual void TakeBack() = 0;

 protected:
  ~CommandHandOver() = default;
};

// Runs `line` through the interpreter `comspec` names, with "/C" and the line. An interpreter
// that cannot start is fatal.
CommandResult RunThroughInterpreter(std::string_view line, std::string_view comspec,
                                    CommandHandOver& terminal);

// Runs `line` split into words as a DOS command tail, its first word found on PATH and then in
// the helper folder (see launch/command_line.h); writes "Bad command or file name" on `screen`
// when there is no such program.
CommandResult RunDirect(std::string_view line, Screen& screen, CommandHandOver& terminal);

// Through the interpreter when COMSPEC names one, else directly.
CommandResult RunCommandLine(std::string_view line, Screen& screen, CommandHandOver& terminal);

}  // namespace tapefront
