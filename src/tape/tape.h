// The tape: a tape device positioned with mt, or a regular file holding backups one after the
// other. Each backup is one GNU tar archive with the label as its volume header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tape/disk.h"

namespace tapefront::tape {

struct Tape {
  std::string path;
  bool device = false;  // a character device, positioned with mt; else a file
};

// $TAPE, by default /dev/nst0 (non-rewinding, so that appending works), checked for use.
Tape FindTape(bool for_writing);

// On a tape device, winds the tape to where the backup goes: its end, or its start.
void PositionForBackup(const Tape& tape, bool append);

// Writes what `staging` holds as one backup (after PositionForBackup); `on_file` gets each name as
// tar writes it. A backup that fails leaves the backups already on the tape as they were.
void WriteBackup(const Tape& tape, const std::filesystem::path& staging, const std::string& label,
                 bool append, const std::function<void(const std::string&)>& on_file);

struct BackupEntry {
  std::string label;
  std::string date;  // of the volume header, "YYYY-MM-DD HH:MM"
  int files = 0;
  std::uintmax_t bytes = 0;
  bool labelled = false;
};

std::vector<BackupEntry> ListBackups(const Tape& tape);

// One backup per archive from the lines of `tar --ignore-zeros -tvR --numeric-owner` (the block
// numbers may be left out).
std::vector<BackupEntry> ParseListing(const std::vector<std::string>& lines);

}  // namespace tapefront::tape
