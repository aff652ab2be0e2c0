// Running the command line through the command interpreter on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console_interface.h"

namespace tapefront {

struct InterpreterRun {
  unsigned long error = 0;  // a Windows error code when the interpreter could not be started
  CommandResult result;
  std::wstring interpreter;
};

// The interpreter COMSPEC names as it stands; without it cmd.exe in the system folder, never
// one found in the current folder.
std::wstring InterpreterPath();

// "interpreter" /C and the line, converted from code page 437; nullopt when the system cannot
// convert it.
std::optional<std::wstring> InterpreterCommandLine(const std::wstring& interpreter,
                                                   std::string_view line);

// What could not be started and why, in the system's words, for the fatal report's detail:
// "COMSPEC=<value>: <reason>", or "<path of cmd.exe>: <reason>" when COMSPEC is not set. In the
// console's output code page, which is what standard error shows it in.
std::string InterpreterFailure(const InterpreterRun& run);

// Starts the interpreter with the line, inheriting the console and the standard handles, and
// waits for it. The exit code is the process's own: an NTSTATUS when it was ended by one.
InterpreterRun RunThroughInterpreter(std::string_view line);

}  // namespace tapefront
