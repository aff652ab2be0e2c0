// The DOS disk read through its drive letter: the folder's entries with long names, dates and
// attributes, the disk's volume label, and the chosen files copied into a staging folder with
// the bytes each gave, so that a file read short is found before anything is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tape/arguments.h"

namespace tapefront::tape::windows {

struct DiskEntry {
  std::string name;  // below the folder backed up, '/' between folders
  bool folder = false;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // seconds since 1970 UTC
  std::uint32_t mtime_nanoseconds = 0;
  std::string attributes;  // the letters of "RHSA" it has
};

struct DiskContents {
  // In the order a backup holds them: by name within each folder, a folder before its entries.
  // Only folders that lead to a chosen file.
  std::vector<DiskEntry> entries;
  std::optional<std::string> volume_label;
};

// The entries `arguments` chooses (its pattern; the subfolders with /s). A drive that is not
// there, holds no disk or cannot be read fails with one line that says what to do.
DiskContents ReadDiskContents(const Arguments& arguments);

// Copies each chosen file into `staging` (made beforehand) and gives the bytes it gave: fewer
// than its size when a read failed part way.
std::map<std::string, std::uint64_t> StageFiles(const Arguments& arguments,
                                                const DiskContents& contents,
                                                const std::filesystem::path& staging);

// One line for a Windows error met on `drive`.
std::string ExplainDriveError(char drive, unsigned long error);

}  // namespace tapefront::tape::windows
