// The companion's words run as its commands, one code for both platforms: each platform's main
// gives its own BACKUP, LIST and REPAIR and says where it finds the disk and the tape; DIR,
// RESTORE and VERIFY are the shared reading commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tape/arguments.h"
#include "tape/failure.h"

namespace tapefront::tape {

struct PlatformCommands {
  std::string where;            // after the usage: where the disk and the tape are found
  std::function<void()> start;  // once the words are read, before the command
  std::function<void(const Arguments&)> backup;
  std::function<void()> list;
  std::function<void()> repair;
  std::function<int(const Failure&)> exit_code;  // of a failed command
};

// `words` are the arguments after the program's name; gives the exit status.
int RunCommand(const std::vector<std::string>& words, const PlatformCommands& platform);

}  // namespace tapefront::tape
