// Running the command line: the plan, the start, the wait and the failures.
#include "console/posix/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/fatal.h"
#include "console/posix/command_wait.h"

extern char** environ;

namespace tapefront {
namespace {

const CommandResult kNotFound{127, 0, {}};

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

struct SpawnOutcome {
  int error = 0;  // an errno value when the program could not be started
  CommandResult result;
};

// Starts `plan` with the program's environment and default signal handling, and waits for it.
SpawnOutcome SpawnAndWait(const LaunchPlan& plan) {
  std::vector<char*> argv;
  for (const auto& argument : plan.argv) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t child = 0;
  const int error =
      posix_spawn(&child, plan.program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return {error, {}};

  const int status = WaitForCommand(child);
  if (status < 0) return {errno, {}};
  if (WIFSIGNALED(status)) return {0, {0, WTERMSIG(status)}};
  return {0, {WEXITSTATUS(status), 0}};
}

}  // namespace

CommandResult RunCommandLine(std::string_view line, Screen& screen,
                             const std::function<void()>& hand_over,
                             const std::function<void()>& take_back) {
  const std::string_view path_variable = Environment("PATH");
  const std::string path = SearchPath(path_variable);
  const std::string_view comspec = Environment("COMSPEC");
  const bool through_interpreter = !comspec.empty();
  const std::optional<std::string> helpers = HelperFolder();
  std::optional<LaunchPlan> plan = through_interpreter ? PlanThroughInterpreter(line, comspec, path)
                                                       : PlanDirect(line, path, helpers);
  const auto interpreter_failure = [&](const std::string& reason) {
    return "COMSPEC=" + std::string(comspec) + ": " + reason;
  };
  if (!plan && through_interpreter) {
    const bool bare_name = comspec.find('/') == std::string_view::npos;
    Fatal(kIllegalFunctionCall, "RunCommand",
          interpreter_failure(bare_name ? "not found on PATH"
                                        : WhyNotExecutable(std::string(comspec))));
  }
  if (!plan) {
    screen.WriteLine("Bad command or file name");
    const std::vector<std::string> words = SplitCommandTail(line);
    CommandResult result = kNotFound;
    if (!words.empty()) result.not_started = ExplainNotFound(words.front(), path_variable, helpers);
    return result;
  }

  hand_over();
  const SpawnOutcome outcome = SpawnAndWait(*plan);
  take_back();

  if (outcome.error != 0) {
    const std::string reason = WhyNotStarted(plan->program, outcome.error);
    const std::string why =
        through_interpreter ? interpreter_failure(reason) : plan->program + ": " + reason;
    if (outcome.error == ENOMEM || outcome.error == EAGAIN) Fatal(kOutOfMemory, "RunCommand", why);
    if (through_interpreter) Fatal(kIllegalFunctionCall, "RunCommand", why);
    screen.WriteLine("Bad command or file name");
    CommandResult result = kNotFound;
    result.not_started = plan->program + " cannot be started: " + reason + ".";
    return result;
  }
  return outcome.result;
}

}  // namespace tapefront
