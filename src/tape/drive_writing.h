// A restore onto a DOS disk: the members are first written to a staging folder, then copied to
// the drive with mtools, with their attributes (mattrib) and the disk's label (mlabel).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tape/disk_details.h"
#include "tape/restore_plan.h"

namespace tapefront::tape {

struct DriveContents {
  std::map<std::string, Existing> entries;  // by name in upper case, '/' between folders
  std::optional<std::string> label;
};

DriveContents ReadDriveContents(char drive);

// Copies what `staging` holds of `plan` to the root of the drive: folders made with mmd, files
// copied with their dates by mcopy, then given the attributes `details` kept.
void CopyToDrive(char drive, const std::filesystem::path& staging, const RestorePlan& plan,
                 const DriveContents& before, const DiskDetails& details, bool overwrite);

}  // namespace tapefront::tape
