// The values the boxes share for the whole run.
#pragma once

#include <string>

namespace tapefront {

// True while the boxes are only drawn: at start-up and during the rebuild after a backup.
extern bool DrawOnly;
// Empty while a box holds the focus; else the name of the box that gets it next.
extern std::string CurrentBox;
// "A:" or "B:".
extern std::string DriveSpec;
// 0 to 40 characters.
extern std::string VolumeLabel;

inline constexpr char kDriveBox[] = "DriveBox";
inline constexpr char kVolumeLabelBox[] = "VolumeLabelBox";
inline constexpr char kStartBackupBox[] = "StartBackupBox";
inline constexpr char kExitBox[] = "ExitBox";

}  // namespace tapefront
