// The in-memory console: keys from a script, commands recorded instead of run.
#include "console/memory_console.h"

namespace tapefront {

// Plays the user and the system from queues: a poll hands out the next scripted key, a command is
// recorded and takes the next scripted result, and an end or a failure unwinds to the caller as an
// exception.
std::string MemoryConsole::PollKey() {
  bells_ += screen().TakeBells();
  if (keys_.empty()) return {};
  // The hook runs while the key is still queued, so KeysLeft() called from it counts this key too.
  if (on_key_) on_key_();
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::string MemoryConsole::WaitKey() {
  std::string key = PollKey();
  if (key.empty()) throw KeysExhausted{};
  return key;
}

CommandResult MemoryConsole::Run(std::string_view line) {
  commands_.emplace_back(line);
  if (results_.empty()) return {};
  CommandResult result = results_.front();
  results_.pop_front();
  return result;
}

void MemoryConsole::End(int exit_code) {
  bells_ += screen().TakeBells();
  throw ProgramEnded{exit_code};
}

void MemoryConsole::Fail(std::string_view message, std::string_view place) {
  WriteFatalReport(message, place);
  throw FatalRaised{std::string(message), std::string(place)};
}

}  // namespace tapefront
