// The disk side of the shared commands on Windows: what VERIFY reads of the disk and what RESTORE
// writes onto it, through the drive letter.
#include <algorithm>

#include "console/windows/win32.h"
#include "tape/disk_details.h"
#include "tape/disk_reading.h"
#include "tape/drive_writing.h"
#include "tape/failure.h"
#include "tape/message_text.h"
#include "tape/utf8_path.h"
#include "tape/windows/drive_reading.h"
#include "tape/windows/win32_text.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

using archive::MemberType;
using windows::SystemMessage;

// `name` is relative with '/' between folders, as the plan's entries have it; the root's backslash
// makes the path absolute instead of relative to the drive's current folder.
fs::path DrivePath(char drive, const std::string& name) {
  return fs::path(std::wstring(1, static_cast<wchar_t>(drive)) + L":\\") / Utf8Path(name);
}

// The reverse of the letters that reading the drive produces; letters other than these four are
// ignored.
DWORD AttributesOf(const std::string& letters) {
  DWORD attributes = 0;
  if (letters.find('R') != std::string::npos) attributes |= FILE_ATTRIBUTE_READONLY;
  if (letters.find('H') != std::string::npos) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (letters.find('S') != std::string::npos) attributes |= FILE_ATTRIBUTE_SYSTEM;
  if (letters.find('A') != std::string::npos) attributes |= FILE_ATTRIBUTE_ARCHIVE;
  return attributes;
}

[[noreturn]] void WriteFailed(char drive, DWORD error) {
  throw Failure{"Writing to drive " + std::string(1, drive) + ": failed (" + SystemMessage(error) +
                "); what was restored before stays on the disk."};
}

}  // namespace

// None also when Windows cannot read the volume's information.
std::optional<std::string> ReadVolumeLabel(char drive) {
  return windows::VolumeLabel(drive);
}

// The attributes come from the drive itself, since the staged copies are created with normal ones.
// The staging folder only decides which entries count: those with a copy there, and the folders
// leading to them.
DiskDetails ReadDiskDetails(const Arguments& arguments, const fs::path& staging,
                            const std::optional<std::string>& label) {
  DiskDetails details;
  details.volume_label = label;
  details.recorded = true;
  details.source = SourceWords(arguments);
  for (const windows::DiskEntry& entry : windows::ReadDiskContents(arguments).entries) {
    if (GetFileAttributesW((staging / Utf8Path(entry.name)).c_str()) != INVALID_FILE_ATTRIBUTES)
      details.attributes[entry.name] = entry.attributes;
  }
  return details;
}

// As BACKUP takes it: the chosen files and the folders on their way, no empty folder.
FileSizes ReadDiskToCompare(const Arguments& arguments, const fs::path& staging, std::uintmax_t) {
  // A file that cannot be opened gets no copy, so VERIFY reports it as missing; one read only in
  // part is staged short and shows up as a difference in size.
  const windows::DiskContents contents = windows::ReadDiskContents(arguments);
  return windows::StageFiles(arguments, ChosenFiles(contents.directory, arguments), staging);
}

// Walks the whole drive. The keys are in upper case because DOS names ignore case, so a lookup
// must use UpperCase as well.
DriveContents ReadDriveContents(char drive) {
  Arguments every;
  every.drive = drive;
  every.subfolders = true;
  DriveContents contents;
  for (const windows::DiskEntry& entry : windows::ReadDiskContents(every).entries)
    contents.entries[UpperCase(entry.name)] = entry.folder ? Existing::kFolder : Existing::kFile;
  contents.label = ReadVolumeLabel(drive);
  return contents;
}

void CopyToDrive(char drive, const fs::path& staging, const RestorePlan& plan,
                 const DriveContents& before, const DiskDetails& details, bool overwrite) {
  for (const PlannedEntry& entry : plan.entries) {
    const fs::path target = DrivePath(drive, entry.name);
    if (entry.member.type == MemberType::kFolder) {
      // A folder that is already there is kept, and the restore goes on into it.
      if (!CreateDirectoryW(target.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        WriteFailed(drive, GetLastError());
    } else {
      fs::create_directories(target.parent_path());
      // CopyFileW refuses to replace a hidden or read-only file, so those attributes are cleared
      // first.
      if (overwrite) SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
      // The last argument means "fail if it exists": without `overwrite`, a file already there
      // stops the restore instead of being replaced.
      if (!CopyFileW((staging / Utf8Path(entry.name)).c_str(), target.c_str(), !overwrite))
        WriteFailed(drive, GetLastError());
    }
    // Set after the copy, which would otherwise bring along the staged file's attributes. Entries
    // without a record keep what the copy gave them.
    if (const auto kept = details.attributes.find(entry.name); kept != details.attributes.end()) {
      const DWORD folder = entry.member.type == MemberType::kFolder ? FILE_ATTRIBUTE_DIRECTORY : 0;
      SetFileAttributesW(target.c_str(), AttributesOf(kept->second) | folder);
    }
  }
  // A label already on the disk is replaced only with `overwrite`: a backup labelled WORK leaves a
  // disk labelled OLD alone without it, but names a disk that has no label.
  if (details.volume_label && (!before.label || overwrite) &&
      before.label != details.volume_label) {
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(drive)) + L":\\";
    if (!SetVolumeLabelW(root.c_str(), windows::Wide(*details.volume_label).c_str()))
      WriteFailed(drive, GetLastError());
  }
}

}  // namespace tapefront::tape
