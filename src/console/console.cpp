// The console operations, acting on the active console's model and devices.
#include "console/console.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "console/fatal.h"

namespace tapefront {
namespace {

Console* active = nullptr;

Console& Active() {
  if (active == nullptr) Fatal(kIllegalFunctionCall, "console");
  return *active;
}

Screen& Model() {
  return Active().screen();
}

}  // namespace

std::string CommandResult::ExitCodeText() const {
  if (exit_code >= 0) return std::to_string(exit_code);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X",
                static_cast<unsigned>(static_cast<std::uint32_t>(exit_code)));
  return hex;
}

void Console::WriteFatalReport(std::string_view message, std::string_view place) {
  screen_.LineEnd();
  std::string report(message);
  report += " in ";
  report += place;
  screen_.WriteLine(report);
}

void Console::AwaitKeyAfterReport(const std::function<void()>& present,
                                  const std::function<void()>& drop_typed_keys) {
  screen_.LineEnd();
  screen_.WriteText("Hit any key to return to system");
  present();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  drop_typed_keys();
  WaitKey();
  screen_.LineEnd();
  present();
}

void UseConsole(Console* console) {
  active = console;
}
Console* ActiveConsole() {
  return active;
}

void SetPresentation(const Presentation& presentation) {
  Active().SetPresentation(presentation);
}
void SetColor(int foreground) {
  Model().SetColor(foreground);
}
void SetColor(int foreground, int background) {
  Model().SetColor(foreground, background);
}
void ClearScreen() {
  Model().ClearScreen();
}
void MoveCursor(int row, int column) {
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
  return std::string(1, static_cast<char>(code));
}

}  // namespace tapefront
