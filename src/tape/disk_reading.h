// The disk read with the progress line while mcopy fills the staging folder, and what mcopy
// leaves behind: the DOS attributes and the disk's own label.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tape/arguments.h"
#include "tape/disk.h"
#include "tape/disk_details.h"

namespace tapefront::tape {

struct ToolOutput;

// ReadDisk, with the progress line over the `needed` bytes on a terminal.
FileSizes ReadDiskShowingProgress(const Arguments& arguments, const std::filesystem::path& staging,
                                  std::uintmax_t needed);

// The attributes of what `staging` holds and what `arguments` took, with the disk's `label`.
DiskDetails ReadDiskDetails(const Arguments& arguments, const std::filesystem::path& staging,
                            const std::optional<std::string>& label);
std::optional<std::string> ReadVolumeLabel(char drive);

// The disk read as BACKUP reads it, to be compared with a backup of `expected` bytes. No listing
// first: a file read short differs from the backup in its size, and an empty disk gives nothing.
FileSizes ReadDiskToCompare(const Arguments& arguments, const std::filesystem::path& staging,
                            std::uintmax_t expected);

// "A:/DOCS/" for `folder` "DOCS" on drive A, as mtools names it.
std::string MtoolsFolder(char drive, const std::string& folder);

// Whether an mtools program failed only because the folder holds no entry.
bool NothingFound(const ToolOutput& ran);
// Throws the failure explained when an mtools program on `drive` failed or was interrupted.
void CheckMtools(const ToolOutput& ran, char drive);
// Runs an mtools program on the disk in `drive` and gives its lines; a failure explained.
std::vector<std::string> RunMtools(const std::vector<std::string>& argv, char drive);

}  // namespace tapefront::tape
