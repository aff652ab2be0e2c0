// FindFirstFileExW over the drive's folders; ReadFile for the data, which stops at a sector the
// drive cannot read and keeps what came before it.
#include "tape/windows/drive_reading.h"

#include <algorithm>
#include <set>

#include "console/windows/win32.h"
#include "tape/failure.h"
#include "tape/utf8_path.h"
#include "tape/windows/interruption.h"
#include "tape/windows/win32_text.h"

namespace tapefront::tape::windows {
namespace fs = std::filesystem;

namespace {

// The backslash at the end is needed: `A:` alone means the current folder of that drive, and the
// volume calls want the root.
std::wstring RootOf(char drive) {
  return std::wstring(1, static_cast<wchar_t>(drive)) + L":\\";
}

// The path of `name` (below the folder backed up) on the drive, backslashes throughout.
std::wstring DrivePath(const Arguments& arguments, const std::string& name) {
  // Folder `DOCS` and name `SUB/A.TXT` on drive A give `A:\DOCS\SUB\A.TXT`. An empty name gives
  // the folder itself, without a backslash at its end, unless that is the root.
  std::string path = arguments.folder;
  if (!path.empty() && !name.empty()) path += '/';
  path += name;
  std::wstring wide = RootOf(arguments.drive) + Wide(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

std::int64_t UnixNanoseconds(const FILETIME& time) {
  // FILETIME counts tenths of microseconds from 1601.
  constexpr std::int64_t kFrom1601 = 116444736000000000;
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  // A tick is 100 nanoseconds: 116444736010000000 is 10000000 ticks past 1970, which makes
  // 1000000000 nanoseconds, one second. Earlier times come out negative.
  return (ticks - kFrom1601) * 100;
}

// The letters come in a fixed order, so two sets of attributes can be compared as plain strings.
// Other attributes are dropped, and a file with none of the four gives an empty string.
std::string AttributeLetters(DWORD attributes) {
  std::string letters;
  if (attributes & FILE_ATTRIBUTE_READONLY) letters += 'R';
  if (attributes & FILE_ATTRIBUTE_HIDDEN) letters += 'H';
  if (attributes & FILE_ATTRIBUTE_SYSTEM) letters += 'S';
  if (attributes & FILE_ATTRIBUTE_ARCHIVE) letters += 'A';
  return letters;
}

// `name` is the path below the folder backed up; `found` itself holds only the last part of it.
DiskEntry EntryOf(const WIN32_FIND_DATAW& found, const std::string& name) {
  DiskEntry entry;
  entry.name = name;
  entry.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  entry.size = entry.folder
                   ? 0
                   : (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  const std::int64_t nanoseconds = UnixNanoseconds(found.ftLastWriteTime);
  entry.mtime = nanoseconds / 1000000000;
  // Division rounds toward zero, but the nanoseconds must not be negative. Half a second before
  // 1970 is -500000000: the quotient 0 becomes -1, and the remainder is 500000000.
  if (nanoseconds % 1000000000 < 0) --entry.mtime;
  entry.mtime_nanoseconds = static_cast<std::uint32_t>(nanoseconds - entry.mtime * 1000000000);
  entry.attributes = AttributeLetters(found.dwFileAttributes);
  return entry;
}

// The errors that let the walk pass over a subfolder and go on with the rest of the disk.
bool IsSectorError(DWORD error) {
  return error == ERROR_CRC || error == ERROR_SECTOR_NOT_FOUND || error == ERROR_READ_FAULT ||
         error == ERROR_SEEK || error == ERROR_FILE_CORRUPT || error == ERROR_DISK_CORRUPT;
}

// Adds the entries of the folder `relative` ("" for the one backed up) in backup order.
void Walk(const Arguments& arguments, const std::string& relative, DiskContents& contents) {
  // The root already ends in a backslash, so it takes only `*`; any other folder needs the
  // separator, as in `A:\DOCS\*`.
  const std::wstring pattern = DrivePath(arguments, relative) +
                               (relative.empty() && arguments.folder.empty() ? L"*" : L"\\*");
  WIN32_FIND_DATAW found{};
  HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  DWORD error = search == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  std::vector<WIN32_FIND_DATAW> found_entries;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring_view name = found.cFileName;
      if (name != L"." && name != L"..") found_entries.push_back(found);
    } while (FindNextFileW(search, &found) || (error = GetLastError()) != ERROR_NO_MORE_FILES);
    FindClose(search);
  }
  // The root of an empty disk has no `.` entry, so the search finds nothing and says
  // ERROR_FILE_NOT_FOUND; that counts as an empty folder, not a failure.
  if (error != ERROR_SUCCESS && error != ERROR_NO_MORE_FILES && error != ERROR_FILE_NOT_FOUND) {
    // Only below the starting folder: when that one cannot be read there is nothing to back up or
    // compare, and the walk fails with a message.
    if (!relative.empty() && IsSectorError(error)) return;  // not walked: the check names it
    if (error == ERROR_PATH_NOT_FOUND && relative.empty() && !arguments.folder.empty()) {
      throw Failure{"There is no folder " + Narrow(DrivePath(arguments, "")) +
                    ": name a folder of the disk, or leave it out (as in " +
                    std::string(1, arguments.drive) + ":\\*.*)."};
    }
    throw Failure{ExplainDriveError(arguments.drive, error)};
  }
  // Reached only once the folder's listing is accepted, so a folder missing from `walked` is one
  // whose contents are unknown, not one that is empty.
  contents.directory.walked.insert(relative);

  // Points into `found_entries`, which must not grow from here on. Sorting by the UTF-8 name makes
  // the order independent of how the disk lists its entries.
  std::vector<std::pair<std::string, const WIN32_FIND_DATAW*>> sorted;
  for (const WIN32_FIND_DATAW& entry : found_entries)
    sorted.emplace_back(Narrow(entry.cFileName), &entry);
  std::sort(sorted.begin(), sorted.end());
  for (const auto& [name, entry] : sorted) {
    const std::string path = relative.empty() ? name : relative + "/" + name;
    // Added before the walk goes down into it, which puts a folder ahead of its contents.
    contents.entries.push_back(EntryOf(*entry, path));
    if (contents.entries.back().folder) {
      contents.directory.folders.insert(path);
      // Without subfolders the folder is still listed, but it is not entered and does not get into
      // `walked`.
      if (arguments.subfolders) Walk(arguments, path, contents);
    } else {
      contents.directory.files[path] = contents.entries.back().size;
    }
  }
}

// Reads `file` into `copy`; the bytes it gave before the end or a read error.
std::uint64_t CopyData(HANDLE file, HANDLE copy) {
  std::uint64_t total = 0;
  // Static, so the 64 KB stay off the stack; two copies must not run at the same time.
  static char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    // A read error ends the copy just as the end of the file does. The caller tells them apart by
    // comparing the total with the size the folder gave.
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr) || got == 0) return total;
    DWORD written = 0;
    if (!WriteFile(copy, buffer, got, &written, nullptr) || written != got) {
      const DWORD error = GetLastError();
      throw Failure{"Cannot stage the disk's files in the temporary folder (" +
                    SystemMessage(error) + "): free some space there, or set TEMP to another."};
    }
    total += got;
  }
}

}  // namespace

std::optional<std::string> VolumeLabel(char drive) {
  wchar_t label[MAX_PATH + 1] = {};
  // A failed call and an empty label both give none, so a caller cannot tell an unreadable volume
  // from an unlabelled one.
  if (!GetVolumeInformationW(RootOf(drive).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                             nullptr, 0) ||
      label[0] == L'\0')
    return std::nullopt;
  return Narrow(label);
}

std::string ExplainDriveError(char drive, unsigned long error) {
  const std::string name = std::string(1, drive) + ":";
  const std::string says = " (" + SystemMessage(error) + ")";
  // Grouped by what the user can do about it. The corrupt-file and corrupt-disk errors, which
  // count as sector errors in the walk, get the general message here.
  switch (error) {
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
      return "Drive " + name + " holds no disk: insert one and try again.";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return "There is no drive " + name +
             " on this computer: connect the floppy drive, or name the letter Windows gave it.";
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_SEEK:
      return "A sector of the disk in drive " + name + " cannot be read" + says +
             ": clean the drive or try the disk in another one.";
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_NOT_DOS_DISK:
    case ERROR_WRONG_DISK:
    case ERROR_UNRECOGNIZED_VOLUME:
      return "The disk in drive " + name + " is no DOS disk" + says + ": insert a DOS disk.";
    case ERROR_ACCESS_DENIED:
      return "Drive " + name + " may not be read by this user" + says +
             ": ask whoever looks after this computer.";
    default: return "Cannot read drive " + name + says + ".";
  }
}

DiskContents ReadDiskContents(const Arguments& arguments) {
  // Both checks must fail before the drive counts as absent. The attributes are asked for last, so
  // the error read next belongs to that call; if it left none, the drive is reported as invalid.
  if (GetDriveTypeW(RootOf(arguments.drive).c_str()) == DRIVE_NO_ROOT_DIR &&
      GetFileAttributesW(RootOf(arguments.drive).c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    throw Failure{
        ExplainDriveError(arguments.drive, error == ERROR_SUCCESS ? ERROR_INVALID_DRIVE : error)};
  }
  DiskContents contents;
  Walk(arguments, "", contents);
  contents.volume_label = VolumeLabel(arguments.drive);
  return contents;
}

// Files are handled one at a time and both handles are closed on every way out. A name absent from
// the result could not be opened; a smaller number than its size means that reading broke off.
FileSizes StageFiles(const Arguments& arguments, const FileSizes& chosen, const fs::path& staging) {
  FileSizes staged;
  for (const auto& [name, size] : chosen) {
    // Asked before each file, so an interruption takes effect between two files, not in the middle
    // of one.
    StopIfInterrupted();
    const fs::path copy_path = staging / Utf8Path(name);
    fs::create_directories(copy_path.parent_path());
    HANDLE file = CreateFileW(DrivePath(arguments, name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // With the disk gone, every further file would fail as well, so this ends the staging; other
      // errors cost only the one file.
      if (error == ERROR_NOT_READY || error == ERROR_NO_MEDIA_IN_DRIVE)
        throw Failure{ExplainDriveError(arguments.drive, error)};
      continue;  // not read at all: the check names it
    }
    // CREATE_NEW fails if the copy already exists, so a staging folder with old files in it is
    // refused instead of being mixed with new ones.
    HANDLE copy = CreateFileW(copy_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copy == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      throw Failure{"Cannot stage the disk's files in " + Narrow(staging.native()) + " (" +
                    SystemMessage(error) + "): set TEMP to a folder you can write."};
    }
    try {
      staged[name] = CopyData(file, copy);
      FILETIME written{};
      // The copy takes over the disk's date, which VERIFY reads from the staged file. It is set
      // after the data, since writing would change it again.
      if (GetFileTime(file, nullptr, nullptr, &written))
        SetFileTime(copy, nullptr, nullptr, &written);
    } catch (...) {
      // The handles are plain values that nothing else closes, so a failure in the copying must
      // close them before it goes on to the caller.
      CloseHandle(file);
      CloseHandle(copy);
      throw;
    }
    CloseHandle(file);
    CloseHandle(copy);
  }
  return staged;
}

std::vector<archive::ArchiveEntry> BackupEntries(const DiskContents& contents,
                                                 const FileSizes& kept) {
  // Collects each folder above a kept file: `A/B/C.TXT` adds `A` and `A/B`. A file directly in the
  // starting folder adds none.
  std::set<std::string> folders;
  for (const auto& file : kept) {
    for (std::size_t slash = file.first.find('/'); slash != std::string::npos;
         slash = file.first.find('/', slash + 1))
      folders.insert(file.first.substr(0, slash));
  }
  std::vector<archive::ArchiveEntry> entries;
  for (const DiskEntry& entry : contents.entries) {
    // Going through `contents.entries` keeps the order of the walk, so each folder comes before
    // its files. Folders that lead to no kept file are left out, empty ones among them.
    if (entry.folder ? folders.count(entry.name) == 0 : kept.count(entry.name) == 0) continue;
    // DOS has no Unix permissions, so the modes are fixed: 0755 for folders, 0644 for files.
    entries.push_back({entry.name, entry.folder, entry.size, entry.mtime, entry.mtime_nanoseconds,
                       entry.folder ? 0755u : 0644u});
  }
  return entries;
}

}  // namespace tapefront::tape::windows
