// posix_spawn with the file actions and signal attributes the options ask for.
#include "launch/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <csignal>

// POSIX leaves this declaration to the program; the child is given this environment.
extern char** environ;

namespace tapefront {
namespace {

void SetSignals(posix_spawnattr_t& attributes, StartSignals signals) {
  sigset_t defaults;
  if (signals == StartSignals::kAllDefault) {
    // SIGKILL and SIGSTOP are taken out of the full set because their actions cannot be changed.
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  } else {
    sigemptyset(&defaults);
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE})
      sigaddset(&defaults, signal_number);
    // Without POSIX_SPAWN_SETSIGMASK the child inherits the starter's blocked signals. posix_spawn
    // heeds only the attributes whose flags are set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
}

}  // namespace

Spawned Spawn(const std::string& program, const std::vector<std::string>& argv,
              const SpawnOptions& options) {
  std::vector<char*> arguments;
  // The pointers refer to the strings in `argv`, which must stay unchanged until posix_spawn
  // returns. The cast just satisfies its parameter type, and the null pointer added below marks
  // the list's end.
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  // The child performs these actions in the order added, so an `error_fd` of 1 would follow
  // standard output to its new place.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input_file != nullptr)
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.input_file, O_RDONLY, 0);
  if (options.output_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, options.output_fd, STDOUT_FILENO);
  if (options.error_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, options.error_fd, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  SetSignals(attributes, options.signals);

  Spawned spawned;
  // posix_spawn returns the error number instead of setting errno, and takes `program` as a path
  // without searching PATH.
  spawned.error =
      posix_spawn(&spawned.pid, program.c_str(), &actions, &attributes, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned;
}

}  // namespace tapefront
