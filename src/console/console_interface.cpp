// The console's shared parts: the exit code as a user reads it, and the fatal report's steps.
#include "console/console_interface.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace tapefront {

// Words a command's exit code for the user and carries out the fatal report in two steps: the
// message goes into the screen model, then a key is awaited. Negative codes are shown as their
// 32-bit pattern, so -1073741510 reads 0xC000013A.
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
  // The pause lets keys already on their way arrive and be dropped; otherwise one of them would
  // satisfy WaitKey and dismiss the report unread.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  drop_typed_keys();
  WaitKey();
  screen_.LineEnd();
  // LineEnd changes only the model, so it has to be presented once more.
  present();
}

}  // namespace tapefront
