// What the user is told about the state of a tape: plain C++, shared by every build.
#pragma once

#include <string>

#include "tape/archive/tape_index.h"

namespace tapefront::tape {

// Refusals of the look before anything is written.
std::string NotATapeMessage(const std::string& path, const archive::TapeIndex& index);
std::string DamagedTapeMessage(const std::string& path, const archive::TapeIndex& index);

// The line LIST prints after the complete backups for what follows them; empty for nothing.
std::string TapeEndLine(const archive::TapeIndex& index, bool being_written);

// After a failed write was undone: what the tape holds now, checked against the look before
// (`before`); `now` is empty when the tape could not be read again.
std::string StateAfterUndo(const std::string& path, const archive::TapeIndex& before,
                           const archive::TapeIndex* now, const std::string& undo_failure);

// After a failed write to a tape device, once a filemark was (`ended`) or could not be written
// where the backup began: what the tape holds now.
std::string DeviceStateAfterFailure(bool append, bool ended);

}  // namespace tapefront::tape
