// The interface of the consoles behind the console operations: the real terminal, the Windows
// console, and an in-memory one for tests. A console owns the model it shows.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/presentation.h"
#include "console/screen.h"

namespace tapefront {

// How a command run ended: its exit code, or the signal that killed it.
struct CommandResult {
  int exit_code = 0;
  int signal = 0;
  std::string not_started = {};  // why the command could not be started, told to the user
  bool Succeeded() const { return exit_code == 0 && signal == 0; }
  // The exit code as a user reads it: in decimal, but in hex where it is an NTSTATUS with the
  // top bit set (0xC000013A: ended by Ctrl-C), as Windows reports a process it ended.
  std::string ExitCodeText() const;
};

class Console {
 public:
  virtual ~Console() = default;

  Screen& screen() { return screen_; }

  // What the program tells about its screen; a console that shows it differently takes it up.
  virtual void SetPresentation(const Presentation& presentation) { presentation_ = presentation; }

  // A key text, or empty when none is waiting; never blocks.
  virtual std::string PollKey() = 0;
  // Blocks until a key arrives; the screen is brought up to date first.
  virtual std::string WaitKey() = 0;
  // Runs a command line that has passed the length check.
  virtual CommandResult Run(std::string_view line) = 0;
  // Gives the console back and ends the process.
  [[noreturn]] virtual void End(int exit_code) = 0;
  // Writes the fatal report and ends the process.
  [[noreturn]] virtual void Fail(std::string_view message, std::string_view place) = 0;

 protected:
  // The report's own text, written into the model at the output position.
  void WriteFatalReport(std::string_view message, std::string_view place);
  // Then, while the console is still taken over: asks for a key, drops the keys typed before the
  // request could be read, waits for one and ends the line. `present` shows the model on the
  // device; `drop_typed_keys` discards the input not yet taken.
  void AwaitKeyAfterReport(const std::function<void()>& present,
                           const std::function<void()>& drop_typed_keys);
  const Presentation& presentation() const { return presentation_; }

 private:
  Screen screen_;
  Presentation presentation_;
};

}  // namespace tapefront
