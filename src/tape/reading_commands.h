// The commands that read a backup back: DIR shows it, RESTORE puts its files back, VERIFY
// compares it with a disk. Each throws a Failure the user can act on.
#pragma once

#include <cstdint>
#include <string>

#include "tape/arguments.h"
#include "tape/tape_reading.h"

namespace tapefront::tape {

void ShowDirectory(const Arguments& arguments);
void Restore(const Arguments& arguments);
void Verify(const Arguments& arguments);

// `"DISK01", 2026-12-21 05:20`: the backup's label and date.
std::string BackupTitle(const ChosenBackup& chosen);

}  // namespace tapefront::tape
