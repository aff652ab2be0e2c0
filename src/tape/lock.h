// Advisory locks (flock) that say a tape, a staging folder or a temporary tape file is in use. A
// lock belongs to the open file, so it stays held while a tool we started writes through it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tapefront::tape {

// False when another open file holds a lock that conflicts; `wait` waits for it instead.
bool LockExclusive(int fd, bool wait = false);
bool LockShared(int fd);

// The process that holds a lock on the file `fd` names, where the system tells.
std::optional<long> LockHolder(int fd);

enum class Abandoned { kFile, kFolder };

// Removes the files or folders in `folder` named `prefix` and six more characters (as mkstemp
// and mkdtemp make them) that are ours and locked by no one any more: what a run killed hard
// left behind.
void RemoveAbandoned(const std::filesystem::path& folder, std::string_view prefix, Abandoned kind);

}  // namespace tapefront::tape
