// Restoring into a folder on Windows: each folder on the way made and checked to be no link
// (junction or symbolic link), each file written under a temporary name and moved into place,
// so that a cut restore leaves no half file; the attributes the backup kept set afterwards.
#include "tape/folder_writer.h"

#include <cstdio>
#include <random>

#include "console/windows/win32.h"
#include "tape/display_text.h"
#include "tape/failure.h"
#include "tape/utf8_path.h"
#include "tape/windows/win32_text.h"

namespace tapefront::tape {
namespace {

using archive::MemberType;
using windows::SystemMessage;

// Restores a backup into a folder, one planned entry at a time. Write makes the folders on an
// entry's way through MakeFolder, fills a temporary file in the folder where the entry belongs,
// and renames it to its own name as the last step that can fail. Folder entries are also kept in
// folders_, and Finish dates them once everything else is written. Errors are thrown as Failure,
// after the temporary file of the entry at hand has been deleted; entries already in place stay.
[[noreturn]] void Fail(const std::string& name, const std::string& what, DWORD error) {
  throw Failure{"Restoring " + DosPath(VisibleText(name)) + " failed (" + what + ": " +
                SystemMessage(error) + "); the files restored before it stay."};
}

// A FILETIME counts steps of 100 nanoseconds from 1601, while mtime counts seconds from 1970, so
// the constant shifts the start. With mtime 1 and 500 nanoseconds the sum is 10000000 +
// 116444736000000000 + 5 = 116444736010000005, which is then split into its low and high 32 bits.
FILETIME FileTimeOf(const archive::Member& member) {
  constexpr std::int64_t kFrom1601 = 116444736000000000;
  const auto ticks = static_cast<std::uint64_t>(member.mtime * 10000000 + kFrom1601 +
                                                member.mtime_nanoseconds / 100);
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
// for a link.
bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Sets the last-write time only; the two null pointers leave creation and access time alone. A
// link is opened itself, not what it points to, and a folder can be opened only with
// FILE_FLAG_BACKUP_SEMANTICS. Failure is passed over in silence: the contents are in place by
// then, and only the date is missing.
void SetTime(const std::filesystem::path& path, const archive::Member& member, bool folder) {
  HANDLE handle = CreateFileW(
      path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | (folder ? FILE_FLAG_BACKUP_SEMANTICS : 0), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  const FILETIME time = FileTimeOf(member);
  SetFileTime(handle, nullptr, nullptr, &time);
  CloseHandle(handle);
}

// The generator is static, so it is seeded once and gives a new number at each call; 42 makes
// ".tapefront-0000002a". A name may still be taken, which Write finds out through CREATE_NEW.
std::wstring TemporaryName() {
  static std::mt19937 random{std::random_device{}()};
  wchar_t name[32];
  std::swprintf(name, 32, L".tapefront-%08x", static_cast<unsigned>(random()));
  return name;
}

// Makes `folder` and those on its way below the root; none of them may be a link.
std::filesystem::path MakeFolder(const std::filesystem::path& root, const std::string& folder) {
  std::filesystem::path path = root;
  // Takes one part of the name per turn. For "A/B" the first turn makes root\A and sets at to 2;
  // the second finds no slash, takes the size 3 as the end and makes root\A\B. An empty name skips
  // the loop and gives the root itself.
  for (std::size_t at = 0; at < folder.size();) {
    const std::size_t slash = std::min(folder.find('/', at), folder.size());
    const std::string walked = folder.substr(0, slash);
    path /= Utf8Path(folder.substr(at, slash - at));
    at = slash + 1;
    // ERROR_ALREADY_EXISTS is also the answer when a file has the name, so the attributes are
    // looked at next.
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      Fail(walked, "making the folder", GetLastError());
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Checked at each level before going deeper: the next CreateDirectoryW would follow a junction
    // and make its folder outside the root.
    if (IsLink(attributes) || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      Fail(walked, "it is no folder", ERROR_DIRECTORY);
  }
  return path;
}

}  // namespace

const bool kFoldersTakeDosNamesOnly = true;

Existing LookInFolder(const std::filesystem::path& root, const std::string& name) {
  const DWORD attributes = GetFileAttributesW((root / Utf8Path(name)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Existing::kNothing;
  // Asked before the folder test, since a junction carries the directory attribute as well.
  if (IsLink(attributes)) return Existing::kOther;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Existing::kFolder : Existing::kFile;
}

// The root has to exist already; only the folders below it are made.
FolderWriter::FolderWriter(const std::filesystem::path& root, bool overwrite)
    : root_path_(root), overwrite_(overwrite) {
  const DWORD attributes = GetFileAttributesW(root.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw Failure{"Cannot restore into " + windows::Narrow(root.native()) + ": " +
                  SystemMessage(GetLastError()) + "."};
  }
}

FolderWriter::~FolderWriter() = default;

void FolderWriter::Write(const PlannedEntry& entry, archive::MemberData& data,
                         const std::function<void(std::uint64_t)>& on_bytes) {
  if (entry.member.type == MemberType::kFolder) {
    MakeFolder(root_path_, entry.name);
    // The date has to wait for Finish, because each file put into the folder later would change it
    // again.
    folders_.emplace_back(entry.name, entry.member);
    return;
  }
  if (entry.member.type != MemberType::kFile && entry.member.type != MemberType::kHardLink)
    return;  // refused by the plan
  const std::filesystem::path folder = MakeFolder(root_path_, FolderOf(entry.name));
  // Takes what follows the last slash. Without a slash, rfind gives npos, and adding 1 wraps to 0,
  // so the whole name is taken.
  const std::filesystem::path target =
      folder / Utf8Path(entry.name.substr(entry.name.rfind('/') + 1));
  std::filesystem::path temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  // CREATE_NEW fails on a taken name instead of opening somebody's file; only that error leads to
  // another try, up to 100 in all. The temporary file lies in the target's own folder, so the move
  // at the end is a rename on the same volume.
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = folder / TemporaryName();
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
      Fail(entry.name, "writing", GetLastError());
  }
  if (file == INVALID_HANDLE_VALUE) Fail(entry.name, "writing", GetLastError());
  // The handle shares nothing, so it must be closed before the file can be deleted. The error code
  // comes in as a value, taken before these calls can change it.
  const auto give_up = [&](const std::string& what, DWORD error) {
    CloseHandle(file);
    DeleteFileW(temporary.c_str());
    Fail(entry.name, what, error);
  };
  std::uint64_t written = 0;
  if (entry.member.type == MemberType::kHardLink) {
    // A second name for a file restored before: a copy, which every file system holds.
    CloseHandle(file);
    // The link names its file from the root of the restore, so that file must have been restored
    // earlier. CopyFileW gets FALSE because the temporary file it fills exists already.
    const std::filesystem::path source = root_path_ / Utf8Path(entry.link);
    if (!CopyFileW(source.c_str(), temporary.c_str(), FALSE)) {
      const DWORD error = GetLastError();
      DeleteFileW(temporary.c_str());
      Fail(entry.name, "copying " + DosPath(VisibleText(entry.link)), error);
    }
  } else {
    char buffer[64 * 1024];
    for (std::size_t count; (count = data.Read(buffer, sizeof buffer)) > 0;) {
      DWORD done = 0;
      if (!WriteFile(file, buffer, static_cast<DWORD>(count), &done, nullptr) || done != count)
        give_up("writing", GetLastError());
      written += count;
      // The callback may be empty; it gets the running total of this file, not the size of the
      // last piece.
      if (on_bytes) on_bytes(written);
    }
    // Data that ends early is no Windows error, so this failure has its own words instead of going
    // through give_up.
    if (written != entry.member.size) {
      CloseHandle(file);
      DeleteFileW(temporary.c_str());
      throw Failure{"Restoring " + DosPath(VisibleText(entry.name)) +
                    " failed: the tape holds only " + std::to_string(written) + " of its " +
                    std::to_string(entry.member.size) +
                    " bytes; the files restored before it stay."};
    }
    // Set after the last write, which would otherwise put the current time in its place.
    const FILETIME time = FileTimeOf(entry.member);
    SetFileTime(file, nullptr, nullptr, &time);
    // Flushed before the rename, so that the final name does not appear ahead of the data.
    if (!FlushFileBuffers(file)) give_up("writing", GetLastError());
    CloseHandle(file);
  }
  // Without /o only while the name is free: MoveFileExW does not replace then.
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_WRITE_THROUGH | (overwrite_ ? MOVEFILE_REPLACE_EXISTING : 0))) {
    // Kept at once, since DeleteFileW may replace the last error.
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    Fail(entry.name, error == ERROR_ALREADY_EXISTS ? "it exists already" : "putting it in place",
         error);
  }
  // CopyFileW gave the copy the date of its source; the entry's own date is set here.
  if (entry.member.type == MemberType::kHardLink) SetTime(target, entry.member, false);
}

// To be called after the last Write. It goes through folders_ backwards, so children come first
// when their parents were written before them.
void FolderWriter::Finish() {
  // The deepest first, since giving a folder its date is no write in the folder above it.
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder)
    SetTime(root_path_ / Utf8Path(folder->first), folder->second, true);
}

}  // namespace tapefront::tape
