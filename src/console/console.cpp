// The console operations, acting on the active console's model and devices; the ranges checked
// here, where an illegal function call is reported.
#include "console/console.h"

#include <cstdlib>

#include "console/active_console.h"
#include "console/fatal.h"

namespace tapefront {
namespace {

// Forwards free functions to whichever console is active, looking it up afresh on each call, so a
// change made with UseConsole counts from the next operation. Colours, cursor positions, command
// length and character codes are checked before anything is forwarded; a bad value, or having no
// console yet, ends in Fatal.
Console& Active() {
  Console* active = ActiveConsole();
  if (active == nullptr) Fatal(kIllegalFunctionCall, "console");
  return *active;
}

Screen& Model() {
  return Active().screen();
}

void Require(bool ok, std::string_view place) {
  if (!ok) Fatal(kIllegalFunctionCall, place);
}

}  // namespace

void SetPresentation(const Presentation& presentation) {
  Active().SetPresentation(presentation);
}
void SetColor(int foreground) {
  Require(foreground >= 0 && foreground <= 31, "SetColor");
  Model().SetColor(foreground);
}
void SetColor(int foreground, int background) {
  // Values beyond the plain colours pass on purpose: MakeAttribute turns foreground 20 on
  // background 9 into 0x94, which is blinking 4 on 1.
  Require(foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15, "SetColor");
  Model().SetColor(foreground, background);
}
void ClearScreen() {
  Model().ClearScreen();
}
void MoveCursor(int row, int column) {
  // Positions count from 1, so row 0 is refused and row 25, column 80 is the last cell.
  Require(row >= 1 && row <= kRows && column >= 1 && column <= kColumns, "MoveCursor");
  Model().MoveCursor(row, column);
}
void WriteText(std::string_view text) {
  Model().WriteText(text);
}
void WriteLine(std::string_view text) {
  Model().WriteLine(text);
}
void TabTo(int column) {
  Model().TabTo(column);
}
std::string PollKey() {
  return Active().PollKey();
}
std::string WaitKey() {
  return Active().WaitKey();
}
void Beep() {
  Model().RingBell();
}

CommandResult RunCommand(std::string_view line) {
  // A line of 124 characters passes and 125 does not; the backup line with a full 40-character
  // label comes to 72.
  if (static_cast<int>(line.size()) > kLongestCommandLine)
    Fatal(kIllegalFunctionCall, "RunCommand");
  return Active().Run(line);
}

void EndProgram(int exit_code) {
  Active().End(exit_code);
  std::abort();  // no console returns from End
}

std::string Chr(int code) {
  if (code < 0 || code > 255) Fatal(kIllegalFunctionCall, "Chr");
  // The count constructor keeps Chr(0) a string of length one holding NUL, not an empty string.
  return std::string(1, static_cast<char>(code));
}

}  // namespace tapefront
