// Starting a program without a shell: the one place where a new process is set up, for the
// front end's command and for the companion's tools alike.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tapefront {

// The signal state a program starts with.
enum class StartSignals {
  // Every signal at its default action and none blocked, as a shell starts a command: whatever
  // the starter ignores or blocks for itself is not the command's business.
  kAllDefault,
  // SIGINT, SIGQUIT, SIGTERM, SIGHUP and SIGPIPE at their default action, the rest as the
  // starter has them: a tool must end by the signals that end its starter.
  kEndingDefault,
};

struct SpawnOptions {
  StartSignals signals = StartSignals::kAllDefault;
  const char* input_file = nullptr;  // standard input opened from it, when set
  int output_fd = -1;                // standard output goes there, when not negative
  int error_fd = -1;                 // standard error goes there, when not negative
};

struct Spawned {
  pid_t pid = 0;
  int error = 0;  // the errno value when the program could not be started
};

// Starts `program` with `argv` (argv[0] first) and this process's environment.
Spawned Spawn(const std::string& program, const std::vector<std::string>& argv,
              const SpawnOptions& options = {});

}  // namespace tapefront
