// The DOS disk read through its drive letter: the folder's entries with long names, dates and
// attributes, the disk's volume label, and the chosen files copied into a staging folder with
// the bytes each gave, so that a file read short is found before anything is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tape/archive/tar_writer.h"
#include "tape/arguments.h"
#include "tape/disk_check.h"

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
  // Every entry walked (the subfolders only with /s), in the order a backup holds them: by name
  // within each folder, a folder before its entries.
  std::vector<DiskEntry> entries;
  DiskDirectory directory;  // the same entries as the shared check reads them
  std::optional<std::string> volume_label;
};

// The folder `arguments` names, walked. A drive that is not there, holds no disk or cannot be
// read fails with one line that says what to do; a subfolder that cannot be read is left out
// of `directory.walked`, for the check to name.
DiskContents ReadDiskContents(const Arguments& arguments);

// Copies each of the `chosen` files into `staging` (made beforehand) and gives the bytes each
// gave: fewer than its size when a read failed part way.
FileSizes StageFiles(const Arguments& arguments, const FileSizes& chosen,
                     const std::filesystem::path& staging);

// The entries of a backup of the `kept` files: each with the folders that lead to it.
std::vector<archive::ArchiveEntry> BackupEntries(const DiskContents& contents,
                                                 const FileSizes& kept);

// The disk's volume label; none for a disk without one.
std::optional<std::string> VolumeLabel(char drive);

// One line for a Windows error met on `drive`.
std::string ExplainDriveError(char drive, unsigned long error);

}  // namespace tapefront::tape::windows
