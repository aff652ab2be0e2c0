// Running the command line through the command interpreter on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace tapefront {

struct InterpreterRun {
  unsigned long error = 0;  // a Windows error code when the interpreter could not be started
  CommandResult result;
};

// The interpreter COMSPEC names as it stands; without it cmd.exe in the system folder, never
// one found in the current folder.
std::wstring InterpreterPath();

// "interpreter" /C and the line, converted from code page 437; nullopt when the system cannot
// convert it.
std::optional<std::wstring> InterpreterCommandLine(const std::wstring& interpreter,
                                                   std::string_view line);

// Starts the interpreter with the line, inheriting the console and the standard handles, and
// waits for it. The exit code is the process's own: an NTSTATUS when it was ended by one.
InterpreterRun RunThroughInterpreter(std::string_view line);

}  // namespace tapefront
