// Reading the DOS disk through mtools into a staging folder: no mount, no root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tape/arguments.h"

namespace tapefront::tape {

struct DiskFile {
  std::string name;  // below the staging folder, '/' between folders
  std::uintmax_t size = 0;
};

// A fresh folder for one backup, removed with everything in it when the backup ends.
class StagingFolder {
 public:
  StagingFolder();
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Copies the files `arguments` names from the disk, with their DOS names and dates, into
// `staging` and returns them in name order.
std::vector<DiskFile> ReadDisk(const Arguments& arguments, const std::filesystem::path& staging);

// One line for the user from what mtools said when it could not read `drive`.
std::string ExplainDiskFailure(char drive, const std::vector<std::string>& mtools_lines);

}  // namespace tapefront::tape
