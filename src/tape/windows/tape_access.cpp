// A tape file is appended to in place and cut back on failure; started over, the new backup is
// written beside it and renamed over it once whole. A tape drive is positioned by tape_drive.
#include "tape/windows/tape_access.h"

#include <shlobj.h>

#include <cstdlib>

#include "console/windows/win32.h"
#include "tape/failure.h"
#include "tape/windows/tape_drive.h"
#include "tape/windows/win32_text.h"

namespace tapefront::tape::windows {
namespace {

constexpr wchar_t kDefaultName[] = L"tapefront-backups.tar";

std::wstring DefaultPath() {
  wchar_t folder[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
    throw Failure{
        "The documents folder cannot be found: set TAPE to the file to back up into "
        "(set TAPE=C:\\backups.tar)."};
  return std::wstring(folder) + L"\\" + kDefaultName;
}

bool IsDevice(const std::wstring& path) {
  return path.rfind(L"\\\\.\\", 0) == 0;
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash == 2 ? 3 : slash);
}

std::uint64_t FilePosition(HANDLE handle) {
  LARGE_INTEGER at{};
  LARGE_INTEGER zero{};
  SetFilePointerEx(handle, zero, &at, FILE_CURRENT);
  return static_cast<std::uint64_t>(at.QuadPart);
}

void MoveTo(HANDLE handle, std::uint64_t offset) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  SetFilePointerEx(handle, at, nullptr, FILE_BEGIN);
}

std::string OpenFailure(const WindowsTape& tape, DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
    return "TAPE=" + tape.shown + " is in use by another backup: wait until it is done.";
  return "TAPE=" + tape.shown + " cannot be written (" + SystemMessage(error) +
         "): set TAPE to a file you can write.";
}

HANDLE OpenDevice(const WindowsTape& tape, DWORD access) {
  HANDLE handle = CreateFileW(tape.path.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      throw Failure{"There is no tape drive " + tape.shown +
                    ": connect it, or set TAPE to a file (set TAPE=C:\\backups.tar)."};
    throw Failure{ExplainTapeError(tape.shown, error)};
  }
  return handle;
}

}  // namespace

std::string DefaultTapeFile() {
  return Narrow(DefaultPath());
}

WindowsTape FindTape(bool for_writing) {
  WindowsTape tape;
  const wchar_t* set = _wgetenv(L"TAPE");
  tape.path = set != nullptr && *set != L'\0' ? std::wstring(set) : DefaultPath();
  tape.shown = Narrow(tape.path);
  tape.device = IsDevice(tape.path);
  if (tape.device || !for_writing) return tape;
  const DWORD attributes = GetFileAttributesW(tape.path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw Failure{"TAPE=" + tape.shown +
                  " is a folder: set TAPE to a file in it to back up "
                  "into (set TAPE=" +
                  tape.shown + "\\backups.tar)."};
  }
  const std::wstring folder = FolderOf(tape.path);
  const DWORD folder_attributes = GetFileAttributesW(folder.c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES ||
      !(folder_attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw Failure{"TAPE=" + tape.shown + ": the folder " + Narrow(folder) +
                  " does not exist: create it, or set TAPE to a file in an existing folder."};
  }
  return tape;
}

std::size_t HandleSource::Read(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (ReadFile(handle_, buffer, static_cast<DWORD>(size), &got, nullptr)) return got;
  const DWORD error = GetLastError();
  if (error == ERROR_FILEMARK_DETECTED || error == ERROR_NO_DATA_DETECTED ||
      error == ERROR_HANDLE_EOF || error == ERROR_END_OF_MEDIA)
    return 0;
  throw Failure{"Cannot read " + shown_ + " (" + SystemMessage(error) + ")."};
}

void HandleSink::Write(const char* data, std::size_t size) {
  DWORD written = 0;
  if (WriteFile(handle_, data, static_cast<DWORD>(size), &written, nullptr) && written == size)
    return;
  const DWORD error = written == size ? GetLastError() : ERROR_DISK_FULL;
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
    throw Failure{"There is no room left for the backup on " + shown_ +
                  ": free some space, or "
                  "set TAPE to a file on another drive."};
  throw Failure{ExplainTapeError(shown_, error)};
}

TapeWriter::TapeWriter(const WindowsTape& tape, bool append)
    : tape_(tape), append_(append), handle_(INVALID_HANDLE_VALUE) {
  if (tape_.device) {
    handle_ = OpenDevice(tape_, GENERIC_READ | GENERIC_WRITE);
    Win32TapeCalls drive(handle_);
    PositionForBackup(drive, tape_.shown, append_);
    return;
  }
  // Shared for reading only: a second writer fails, LIST still reads.
  handle_ = CreateFileW(tape_.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) throw Failure{OpenFailure(tape_, GetLastError())};
  created_ = GetLastError() != ERROR_ALREADY_EXISTS;
  if (!append_) return;
  HandleSource source(handle_, tape_.shown);
  const archive::TapeIndex index = archive::IndexTape(source);
  if (index.end == archive::TapeEnd::kNotAnArchive) {
    throw Failure{"TAPE=" + tape_.shown + " holds something other than backups (" + index.damage +
                  "): set TAPE to another file; nothing was written."};
  }
  if (index.end == archive::TapeEnd::kDamaged) {
    throw Failure{"TAPE=" + tape_.shown + " ends in a damaged backup (" + index.damage +
                  "): set TAPE to another file, or start it over without /a; nothing was "
                  "written."};
  }
  start_ = index.complete_end;
}

TapeWriter::~TapeWriter() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  // A tape file this run made and left empty goes again.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (created_ && GetFileAttributesExW(tape_.path.c_str(), GetFileExInfoStandard, &data) &&
      data.nFileSizeLow == 0 && data.nFileSizeHigh == 0)
    DeleteFileW(tape_.path.c_str());
}

void TapeWriter::Write(const std::function<void(archive::ByteSink&)>& write) {
  if (tape_.device) {
    HandleSink sink(handle_, tape_.shown);
    try {
      write(sink);
    } catch (const Failure& failure) {
      throw Failure{failure.message + " The backup on the tape is incomplete" +
                    (append_ ? "; the backups before it are as they were." : ".")};
    }
    Win32TapeCalls drive(handle_);
    EndBackup(drive, tape_.shown);
    return;
  }
  if (append_) {
    MoveTo(handle_, start_);
    HandleSink sink(handle_, tape_.shown);
    try {
      write(sink);
      if (!FlushFileBuffers(handle_)) throw Failure{OpenFailure(tape_, GetLastError())};
    } catch (...) {
      MoveTo(handle_, start_);
      SetEndOfFile(handle_);
      throw;
    }
    if (FilePosition(handle_) < start_) throw Failure{"The tape file moved while it was written."};
    SetEndOfFile(handle_);
    return;
  }
  const std::wstring fresh = tape_.path + L".new-" + std::to_wstring(GetCurrentProcessId());
  HANDLE file = CreateFileW(fresh.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw Failure{OpenFailure(tape_, GetLastError())};
  try {
    HandleSink sink(file, tape_.shown);
    write(sink);
    if (!FlushFileBuffers(file)) throw Failure{OpenFailure(tape_, GetLastError())};
  } catch (...) {
    CloseHandle(file);
    DeleteFileW(fresh.c_str());
    throw;
  }
  CloseHandle(file);
  // The old tape goes only when the new one is whole; our hold on it ends just for the rename.
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  created_ = false;
  if (!MoveFileExW(fresh.c_str(), tape_.path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(fresh.c_str());
    throw Failure{OpenFailure(tape_, error)};
  }
}

archive::TapeIndex IndexWholeTape(const WindowsTape& tape) {
  if (!tape.device) {
    HANDLE file = CreateFileW(tape.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
      throw Failure{"Cannot read " + tape.shown + " (" + SystemMessage(error) + ")."};
    }
    HandleSource source(file, tape.shown);
    try {
      archive::TapeIndex index = archive::IndexTape(source);
      CloseHandle(file);
      return index;
    } catch (...) {
      CloseHandle(file);
      throw;
    }
  }
  // Each backup is a tape file of its own: read each in turn until one holds nothing.
  HANDLE handle = OpenDevice(tape, GENERIC_READ);
  archive::TapeIndex whole;
  try {
    Win32TapeCalls drive(handle);
    WindTo(drive, tape.shown, 0);
    HandleSource source(handle, tape.shown);
    for (;;) {
      archive::TapeIndex file = archive::IndexTape(source);
      if (file.backups.empty() && file.end == archive::TapeEnd::kClean) break;
      for (archive::Backup& backup : file.backups) whole.backups.push_back(std::move(backup));
      if (file.end != archive::TapeEnd::kClean) {
        whole.end = file.end;
        whole.damage = file.damage;
        whole.damaged = std::move(file.damaged);
        break;
      }
    }
    WindTo(drive, tape.shown, 0);
  } catch (...) {
    CloseHandle(handle);
    throw;
  }
  CloseHandle(handle);
  return whole;
}

}  // namespace tapefront::tape::windows
