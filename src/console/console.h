// The console operations everything else is written against. They act on the active console
// (active_console.h); a value out of range is an illegal function call (fatal.h).
#pragma once

#include <string>
#include <string_view>

#include "console/console_interface.h"

namespace tapefront {

inline constexpr int kLongestCommandLine = 124;

void SetPresentation(const Presentation& presentation);
void SetColor(int foreground);
void SetColor(int foreground, int background);
void ClearScreen();
void MoveCursor(int row, int column);
void WriteText(std::string_view text);
void WriteLine(std::string_view text);
void TabTo(int column);
std::string PollKey();
std::string WaitKey();
void Beep();
CommandResult RunCommand(std::string_view line);
[[noreturn]] void EndProgram(int exit_code);

// One code page 437 character as text; a code outside 0-255 is an illegal function call.
std::string Chr(int code);

}  // namespace tapefront
