// Reading the DOS disk through mtools into a staging folder: no mount, no root.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tape/arguments.h"
#include "tape/disk_check.h"

namespace tapefront::tape {

// A fresh folder for one backup, removed with everything in it when the backup ends. It is
// locked while in use, so that a later run removes it when a hard kill left it behind.
class StagingFolder {
 public:
  StagingFolder();
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int lock_fd_ = -1;
};

// Fails when mtools is missing: before the tape is looked at.
void RequireDiskTools();

// The files `arguments` chooses, with the sizes the disk's directory gives; fails when the disk
// cannot be read or no file matches.
FileSizes ListDisk(const Arguments& arguments, DiskDirectory& directory);

// Copies the files `arguments` names from the disk, with their DOS names and dates, into
// `staging` and returns what was staged, each file with the size it has there. `needed` is what
// the disk's directory says they take.
FileSizes ReadDisk(const Arguments& arguments, const std::filesystem::path& staging,
                   std::uintmax_t needed);

// Removes the files not read whole from `staging` and from `staged`: a /p backup keeps only the
// whole ones.
void LeaveOut(const DiskCheck& check, const std::filesystem::path& staging, FileSizes& staged);

// One line for the user from what mtools said when it could not read `drive`.
std::string ExplainDiskFailure(char drive, const std::vector<std::string>& mtools_lines);

}  // namespace tapefront::tape
