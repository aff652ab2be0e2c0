// Waiting for the command as a shell waits for its job: a hang-up meanwhile is passed on to the
// command.
#pragma once

#include <sys/types.h>

namespace tapefront {

// Waits until `child` has ended and returns its wait status, or -1 with errno set. A hang-up
// (the terminal closed, or SIGHUP sent to the program) sends SIGHUP to the command.
int WaitForCommand(pid_t child);

}  // namespace tapefront
