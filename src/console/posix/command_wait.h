// Waiting for the command as a shell waits for its job: a hang-up meanwhile is passed on to the
// command, and the terminal's foreground comes back to the program once the command has ended.
#pragma once

#include <sys/types.h>

namespace tapefront {

// Waits until `child` has ended and returns its wait status, or -1 with errno set. A hang-up
// (the terminal closed, or SIGHUP sent to the program) sends SIGHUP to the command.
int WaitForCommand(pid_t child);

// Makes the program's process group the terminal's foreground again when a command took it
// (by tcsetpgrp) and did not give it back; a shell that took it back after a stop keeps it.
void TakeForegroundBack();

}  // namespace tapefront
