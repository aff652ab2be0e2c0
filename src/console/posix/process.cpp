// The two forms of a run, and the start, the wait and the failures they share.
#include "console/posix/process.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "console/fatal.h"
#include "console/posix/command_wait.h"
#include "launch/command_line.h"
#include "launch/spawn.h"

namespace tapefront {
namespace {

const CommandResult kNotFound{127, 0, {}};

// The view points into the environment itself, so it holds only until that variable is changed.
std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

struct SpawnOutcome {
  int error = 0;  // an errno value when the program could not be started
  CommandResult result;
};

// Starts `plan` as a shell starts a command, between the hand-over and the take-back, and waits
// for it.
SpawnOutcome SpawnAndWait(const LaunchPlan& plan, CommandHandOver& terminal) {
  // TakeBack follows on a failed spawn as well, so the terminal is back before either caller
  // reports anything.
  terminal.HandOver();
  const Spawned spawned = Spawn(plan.program, plan.argv, {.signals = StartSignals::kAllDefault});
  const int status = spawned.error == 0 ? WaitForCommand(spawned.pid) : 0;
  // Kept before TakeBack, whose own calls may change errno; it counts only when status is
  // negative.
  const int wait_error = errno;
  terminal.TakeBack();
  if (spawned.error != 0) return {spawned.error, {}};
  if (status < 0) return {wait_error, {}};
  // The result carries an exit code or a signal number, the other being 0: exit 3 gives {3, 0},
  // SIGKILL gives {0, 9}.
  if (WIFSIGNALED(status)) return {0, {0, WTERMSIG(status)}};
  return {0, {WEXITSTATUS(status), 0}};
}

}  // namespace

// Unlike RunDirect, ends in Fatal on every failure to start. It relies on Fatal not returning, as
// the plan is dereferenced right after the check.
CommandResult RunThroughInterpreter(std::string_view line, std::string_view comspec,
                                    CommandHandOver& terminal) {
  const auto failure = [&](const std::string& reason) {
    return "COMSPEC=" + std::string(comspec) + ": " + reason;
  };
  const std::optional<LaunchPlan> plan =
      PlanThroughInterpreter(line, comspec, SearchPath(Environment("PATH")));
  if (!plan) {
    // A name without a slash is searched for on PATH; with one it is a path, and the file itself
    // tells the reason.
    const bool bare_name = comspec.find('/') == std::string_view::npos;
    Fatal(kIllegalFunctionCall, "RunCommand",
          failure(bare_name ? "not found on PATH" : WhyNotExecutable(std::string(comspec))));
  }
  const SpawnOutcome outcome = SpawnAndWait(*plan, terminal);
  if (outcome.error != 0) {
    const std::string why = failure(WhyNotStarted(plan->program, outcome.error));
    // Both errors mean a shortage of memory or processes, not a wrong COMSPEC, so they get their
    // own code.
    if (outcome.error == ENOMEM || outcome.error == EAGAIN) Fatal(kOutOfMemory, "RunCommand", why);
    Fatal(kIllegalFunctionCall, "RunCommand", why);
  }
  return outcome.result;
}

CommandResult RunDirect(std::string_view line, Screen& screen, CommandHandOver& terminal) {
  const std::string_view path_variable = Environment("PATH");
  const std::optional<std::string> helpers = HelperFolder();
  const std::optional<LaunchPlan> plan = PlanDirect(line, SearchPath(path_variable), helpers);
  if (!plan) {
    screen.WriteLine("Bad command or file name");
    const std::vector<std::string> words = SplitCommandTail(line);
    CommandResult result = kNotFound;
    // A line without words has no name to explain, so not_started stays as kNotFound has it.
    if (!words.empty()) result.not_started = ExplainNotFound(words.front(), path_variable, helpers);
    return result;
  }
  const SpawnOutcome outcome = SpawnAndWait(*plan, terminal);
  if (outcome.error != 0) {
    const std::string reason = WhyNotStarted(plan->program, outcome.error);
    // A shortage is fatal here too; any other start failure goes back to the caller as 127 with
    // the reason.
    if (outcome.error == ENOMEM || outcome.error == EAGAIN)
      Fatal(kOutOfMemory, "RunCommand", plan->program + ": " + reason);
    screen.WriteLine("Bad command or file name");
    CommandResult result = kNotFound;
    result.not_started = plan->program + " cannot be started: " + reason + ".";
    return result;
  }
  return outcome.result;
}

// COMSPEC is read anew at each run, and an empty value counts as unset.
CommandResult RunCommandLine(std::string_view line, Screen& screen, CommandHandOver& terminal) {
  const std::string_view comspec = Environment("COMSPEC");
  if (comspec.empty()) return RunDirect(line, screen, terminal);
  return RunThroughInterpreter(line, comspec, terminal);
}

}  // namespace tapefront
