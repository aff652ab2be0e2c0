// An in-memory console with scripted keys and commands, so the program runs in tests without a
// terminal. It is the active console while it lives; where the real console would end the
// process, it throws instead.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/active_console.h"
#include "console/console_interface.h"

namespace tapefront {

struct ProgramEnded {
  int exit_code;
};
struct FatalRaised {
  std::string message;
  std::string place;
};
struct KeysExhausted {};

class MemoryConsole : public Console {
 public:
  MemoryConsole() { UseConsole(this); }
  ~MemoryConsole() override { UseConsole(nullptr); }

  void Type(std::string key) { keys_.push_back(std::move(key)); }
  void Type(const std::vector<std::string>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }
  void ScriptCommandResult(CommandResult result) { results_.push_back(result); }

  // Called before each key is handed out, with the screen as the program left it.
  void OnKey(std::function<void()> hook) { on_key_ = std::move(hook); }

  const std::vector<std::string>& commands() const { return commands_; }
  int bells() const { return bells_; }
  int KeysLeft() const { return static_cast<int>(keys_.size()); }

  std::string PollKey() override;
  std::string WaitKey() override;
  CommandResult Run(std::string_view line) override;
  [[noreturn]] void End(int exit_code) override;
  [[noreturn]] void Fail(std::string_view message, std::string_view place) override;

 private:
  std::deque<std::string> keys_;
  std::deque<CommandResult> results_;
  std::vector<std::string> commands_;
  std::function<void()> on_key_;
  int bells_ = 0;
};

}  // namespace tapefront
