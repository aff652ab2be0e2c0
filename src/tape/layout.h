// How backups stand on a tape and how they are shown: one tar archive per backup, the label as
// the pax record GNU.volume.label of its global header (or, in older backups, a GNU 'V' header),
// and this program's own records named TAPEFRONT.*. Plain C++, shared by every build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tape/archive/tape_index.h"
#include "tape/disk_check.h"

namespace tapefront::tape {

// Set on a backup written with /p, its value what was left out.
inline constexpr char kIncompleteRecord[] = "TAPEFRONT.incomplete";

struct BackupEntry {
  std::string label;
  std::string date;  // of the volume header, "YYYY-MM-DD HH:MM"
  int files = 0;
  std::uintmax_t bytes = 0;
  bool labelled = false;
  std::string incomplete;  // what a /p backup left out; empty for a whole one
};

BackupEntry DescribeBackup(const archive::Backup& backup);

// "1 "DISK01" (2026-12-21 10:00)", "1 (no label) ...": a backup named in a message.
std::string NameBackup(std::size_t number, const BackupEntry& entry);

// The listing LIST prints: a heading and a line per backup, then a line for what follows them.
std::string ListingText(const std::vector<BackupEntry>& backups);

// What the tape holds, in words, for messages: "2 complete backups (1 "A", 2 "B")".
std::string DescribeBackups(const archive::TapeIndex& index);

// Reads the one backup `source` holds and compares it with what `staging` holds, member by
// member: each staged file once, with its size, date and content, and nothing else. Empty when
// they agree; else what differs first.
std::string CompareWithStaged(archive::ByteSource& source, const std::filesystem::path& staging,
                              const FileSizes& staged, const std::string& label);

}  // namespace tapefront::tape
