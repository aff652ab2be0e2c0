// A tape file is appended to in place and cut back on failure; started over, the new backup is
// written beside it and renamed over it once it has been read back. A tape drive is positioned
// by tape_drive.
#include "tape/windows/tape_access.h"

#include <shlobj.h>

#include <cstdlib>

#include "console/windows/win32.h"
#include "tape/failure.h"
#include "tape/layout.h"
#include "tape/tape_messages.h"
#include "tape/windows/interruption.h"
#include "tape/windows/tape_drive.h"
#include "tape/windows/win32_text.h"

namespace tapefront::tape::windows {
namespace {

// Finds the tape that TAPE names and reads or writes it, be it a file or a drive. For a backup,
// FindTape checks the path, the TapeWriter constructor opens and examines the tape, and Write
// sends the archive through HandleSink, reads it back through HandleSource and compares it with
// the staged files. If that fails, the tape is put back as far as possible and its state is added
// to the Failure. HeldTapeFile keeps other writers off a tape file while it is open; for listing
// and restoring, ReadTapeContents and ReadTapeFile open the tape anew.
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
  // For C:\backups.tar the slash is at 2 and three characters are kept: "C:" alone would mean the
  // current folder of that drive. C:\a\t.tar gives C:\a, and a bare name gives ".".
  return slash == std::wstring::npos ? L"." : path.substr(0, slash == 2 ? 3 : slash);
}

// The offset counts from the start of the file. Reads and writes on a handle share one position,
// so each change between them needs this call.
void MoveTo(HANDLE handle, std::uint64_t offset) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN))
    throw Failure{"Cannot move in the tape file (" + SystemMessage(GetLastError()) + ")"};
}

std::string InUse(const WindowsTape& tape) {
  return "TAPE=" + tape.shown + " is in use by another backup: wait until it is done.";
}

std::string CannotWrite(const WindowsTape& tape, DWORD error) {
  // Another process holding the file is told apart from other errors, as waiting helps there and a
  // new TAPE is not needed.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return InUse(tape);
  return "TAPE=" + tape.shown + " cannot be written (" + SystemMessage(error) +
         "): set TAPE to a file you can write.";
}

// Share mode 0 means that nobody else can open the drive meanwhile. The handle is a bare one: the
// caller has to close it on every way out.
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

// The process number follows, as in backups.tar.new-1234. RemoveAbandoned searches by the same
// suffix, so both stay in step through this constant.
constexpr wchar_t kFreshSuffix[] = L".new-";

// New tape files a run ended hard left behind. Only the holder of the tape removes them: no
// other backup of it runs meanwhile.
void RemoveAbandoned(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((path + kFreshSuffix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  // The search gives bare file names, so the folder has to be put in front again. FolderOf ends in
  // a backslash only for the root of a drive.
  std::wstring folder = FolderOf(path);
  if (folder.back() != L'\\') folder += L'\\';
  do {
    // The result is ignored: a file that cannot be deleted does not stop the backup.
    DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool Exists(const WindowsTape& tape) {
  return GetFileAttributesW(tape.path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::string DefaultTapeFile() {
  return Narrow(DefaultPath());
}

WindowsTape FindTape(bool for_writing) {
  WindowsTape tape;
  const wchar_t* set = _wgetenv(L"TAPE");
  // An empty TAPE counts as none.
  tape.path = set != nullptr && *set != L'\0' ? std::wstring(set) : DefaultPath();
  tape.shown = Narrow(tape.path);
  tape.device = IsDevice(tape.path);
  // The checks below concern only a file about to be written. A drive is checked when it is
  // opened, and reading copes with a missing file itself.
  if (tape.device || !for_writing) return tape;
  const DWORD attributes = GetFileAttributesW(tape.path.c_str());
  // A file that does not exist yet is fine, as HeldTapeFile creates it.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw Failure{"TAPE=" + tape.shown + " is a folder: set TAPE to a file in it to back up " +
                  "into (set TAPE=" + tape.shown + "\\backups.tar)."};
  }
  // CreateFileW makes a file but not the folder around it, so the folder must be there.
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
  // A filemark, the end of the data and the end of the medium all count as the end of the input,
  // as 0 bytes do for a file. That is how IndexTape sees one backup on a drive end before the
  // next.
  if (error == ERROR_FILEMARK_DETECTED || error == ERROR_NO_DATA_DETECTED ||
      error == ERROR_HANDLE_EOF || error == ERROR_END_OF_MEDIA)
    return 0;
  throw Failure{"Cannot read " + shown_ + " (" + SystemMessage(error) + ")"};
}

void HandleSink::Write(const char* data, std::size_t size) {
  // Asked before every block, so Ctrl-C surfaces as a Failure in the middle of the writing and
  // takes the same way back as a failed write.
  StopIfInterrupted();
  DWORD written = 0;
  if (WriteFile(handle_, data, static_cast<DWORD>(size), &written, nullptr) && written == size)
    return;
  const DWORD error = written == size ? GetLastError() : ERROR_DISK_FULL;
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
    throw Failure{"There is no room left for the backup on " + shown_};
  throw Failure{ExplainTapeError(shown_, error)};
}

HeldTapeFile::HeldTapeFile(const WindowsTape& tape, Use use) : tape_(tape) {
  if (use == Use::kWrite) {
    // Sharing only reading shuts out a second writer, while a listing can still open the file.
    handle_ = CreateFileW(tape.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) throw Failure{CannotWrite(tape, GetLastError())};
    // With OPEN_ALWAYS a successful open leaves ERROR_ALREADY_EXISTS when the file was there
    // before. It has to be read before another call changes it.
    created_ = GetLastError() != ERROR_ALREADY_EXISTS;
    return;
  }
  // Not sharing writing fails while a writer holds the file: then it is read as it grows.
  handle_ = CreateFileW(tape.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
    being_written_ = true;
    // Sharing writing as well lets this open succeed beside the writer's handle.
    handle_ = CreateFileW(tape.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  if (handle_ == INVALID_HANDLE_VALUE)
    throw Failure{"Cannot read " + tape.shown + " (" + SystemMessage(GetLastError()) + ")."};
}

HeldTapeFile::~HeldTapeFile() {
  LARGE_INTEGER size{};
  // The size is asked while the handle is open, and the file deleted only after closing, since the
  // handle does not share deletion. An empty file that was there before stays, as created_ is
  // false for it.
  const bool empty = created_ && GetFileSizeEx(handle_, &size) && size.QuadPart == 0;
  CloseHandle(handle_);
  if (empty) DeleteFileW(tape_.path.c_str());  // made by this run and left empty
}

void HeldTapeFile::MoveTo(std::uint64_t offset) {
  windows::MoveTo(handle_, offset);
}

// Reads from the start whatever was done before, and leaves the position where the reading ended;
// whoever writes next must move first.
archive::TapeIndex HeldTapeFile::Index() {
  MoveTo(0);
  HandleSource source(handle_, tape_.shown);
  return archive::IndexTape(source);
}

std::uint64_t HeldTapeFile::Size() {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_, &size))
    throw Failure{"Cannot read " + tape_.shown + " (" + SystemMessage(GetLastError()) + ")"};
  return static_cast<std::uint64_t>(size.QuadPart);
}

// SetEndOfFile cuts at the current position, hence the move first: CutBack(20480) on a file of
// 50000 bytes leaves 20480. The message is only part of a sentence, which Undo passes on to
// StateAfterUndo.
void HeldTapeFile::CutBack(std::uint64_t length) {
  MoveTo(length);
  if (!SetEndOfFile(handle_) || !FlushFileBuffers(handle_))
    throw Failure{"cutting it back failed (" + SystemMessage(GetLastError()) + ")"};
}

TapeWriter::TapeWriter(const WindowsTape& tape, bool append)
    : tape_(tape),
      append_(append),
      fresh_handle_(INVALID_HANDLE_VALUE),
      device_(INVALID_HANDLE_VALUE) {
  if (tape_.device) {
    device_ = OpenDevice(tape_, GENERIC_READ | GENERIC_WRITE);
    Win32TapeCalls drive(device_);
    try {
      device_start_ = PositionForBackup(drive, tape_.shown, append_);
    } catch (...) {
      // The destructor does not run for an object whose constructor throws, so the drive is closed
      // here.
      CloseHandle(device_);
      throw;
    }
    return;
  }
  // The hold comes before the look at the contents, so that no other backup can change the tape
  // between the look and the writing.
  file_.emplace(tape_, HeldTapeFile::Use::kWrite);
  RemoveAbandoned(tape_.path);
  before_ = file_->Index();
  // A file with other contents is refused even when the tape is started over, so a mistyped TAPE
  // does not replace a document. An empty file passes.
  if (file_->Size() > 0 && before_.backups.empty() &&
      before_.end == archive::TapeEnd::kNotAnArchive)
    throw Failure{NotATapeMessage(tape_.shown, before_)};
  // Appending needs a clean end to continue from; a damaged tape can still be started over.
  if (append_ && before_.end != archive::TapeEnd::kClean)
    throw Failure{DamagedTapeMessage(tape_.shown, before_)};
  if (append_) return;
  fresh_ = tape_.path + kFreshSuffix + std::to_wstring(GetCurrentProcessId());
  // It lies beside the tape, so that the later rename stays on one volume. CREATE_ALWAYS empties a
  // leftover of the same name, and reading is asked for because the backup is read back through
  // this handle.
  fresh_handle_ = CreateFileW(fresh_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (fresh_handle_ == INVALID_HANDLE_VALUE) {
    throw Failure{"Cannot write in " + Narrow(FolderOf(tape_.path)) + " (" +
                  SystemMessage(GetLastError()) + "); set TAPE to a file in a folder you can " +
                  "write."};
  }
}

TapeWriter::~TapeWriter() {
  // Still valid only if the new file was neither put in place nor undone: WriteToFile and Undo
  // both reset the handle, so it is not closed twice.
  if (fresh_handle_ != INVALID_HANDLE_VALUE) {
    CloseHandle(fresh_handle_);
    DeleteFileW(fresh_.c_str());
  }
  if (device_ != INVALID_HANDLE_VALUE) CloseHandle(device_);
}

void TapeWriter::Write(const std::function<void(archive::ByteSink&)>& write,
                       const std::filesystem::path& staging, const FileSizes& staged,
                       const std::string& label) {
  if (tape_.device) {
    WriteToDevice(write, staging, staged, label);
  } else {
    WriteToFile(write, staging, staged, label);
  }
}

void TapeWriter::WriteToFile(const std::function<void(archive::ByteSink&)>& write,
                             const std::filesystem::path& staging, const FileSizes& staged,
                             const std::string& label) {
  const HANDLE handle = append_ ? file_->handle() : fresh_handle_;
  // An appended backup starts where the last complete one ends; a fresh file starts at 0.
  const std::uint64_t start = append_ ? before_.complete_end : 0;
  // Bytes beyond that end would mean the tape is not what the constructor saw. This is thrown
  // outside the try block, since there is nothing yet for Undo to take back.
  if (append_ && file_->Size() != start) {
    throw Failure{"Cannot find the end of the backups on TAPE=" + tape_.shown +
                  " (it changed since it was read); nothing was written to it."};
  }
  try {
    MoveTo(handle, start);
    HandleSink sink(handle, tape_.shown);
    write(sink);
    if (!FlushFileBuffers(handle))
      throw Failure{"Syncing the backup to disk failed (" + SystemMessage(GetLastError()) + ")"};
    // Back to the start of this backup, so only what was just written is compared, not the older
    // backups before it.
    MoveTo(handle, start);
    HandleSource written(handle, tape_.shown);
    const std::string difference = CompareWithStaged(written, staging, staged, label);
    // An empty text means that no difference was found.
    if (!difference.empty())
      throw Failure{"The backup read back from " + tape_.shown + " differs: " + difference};
    if (!append_) {
      // The new file was opened without sharing and must be closed before it can be renamed. The
      // handle is reset so that neither Undo nor the destructor closes it again.
      CloseHandle(fresh_handle_);
      fresh_handle_ = INVALID_HANDLE_VALUE;
      // The old tape goes only once the new one is whole; the hold on it ends for the rename.
      file_.reset();
      if (!MoveFileExW(fresh_.c_str(), tape_.path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw Failure{"Putting the new tape file in place failed (" +
                      SystemMessage(GetLastError()) + ")"};
    }
  } catch (const Failure& failure) {
    throw Failure{failure.message + "; " + Undo()};
  }
}

// Puts a tape file back as the look found it, and says what it holds now.
std::string TapeWriter::Undo() {
  const std::string no_tape = "no tape file is left at " + tape_.shown + ".";
  if (!append_) {
    // Closed first, because the file cannot be deleted while this handle is open.
    if (fresh_handle_ != INVALID_HANDLE_VALUE) CloseHandle(fresh_handle_);
    fresh_handle_ = INVALID_HANDLE_VALUE;
    const bool removed = DeleteFileW(fresh_.c_str()) != 0;
    // The tape file was made by this run and nothing was written to it, so the destructor of file_
    // deletes it.
    if (file_ && file_->created() && removed) return no_tape;
    return "the tape " + tape_.shown + " is as it was" +
           (removed ? "." : " (the unfinished " + Narrow(fresh_) + " is left over).");
  }
  std::string undo_failure;
  try {
    // Drops the unfinished backup and keeps those before it. A file this run created is left
    // empty, and the destructor of file_ removes it.
    file_->CutBack(before_.complete_end);
    if (file_->created()) return no_tape;
  } catch (const Failure& failure) {
    // Kept instead of thrown, so that the state of the tape can still be told.
    undo_failure = failure.message;
  }
  try {
    // The tape is read again, so the message rests on what it holds now and not on what the cut
    // should have left. If even that fails, a null pointer tells StateAfterUndo so.
    const archive::TapeIndex now = file_->Index();
    return StateAfterUndo(tape_.shown, before_, &now, undo_failure);
  } catch (const Failure&) {
    return StateAfterUndo(tape_.shown, before_, nullptr, undo_failure);
  }
}

void TapeWriter::WriteToDevice(const std::function<void(archive::ByteSink&)>& write,
                               const std::filesystem::path& staging, const FileSizes& staged,
                               const std::string& label) {
  Win32TapeCalls drive(device_);
  try {
    HandleSink sink(device_, tape_.shown);
    write(sink);
    EndBackup(drive, tape_.shown, device_start_);
    // Nothing moves the tape in between: the comparison starts where EndBackup left it.
    HandleSource written(device_, tape_.shown);
    const std::string difference = CompareWithStaged(written, staging, staged, label);
    if (!difference.empty())
      throw Failure{"The backup read back from " + tape_.shown + " differs: " + difference};
  } catch (const Failure& failure) {
    // Tries to end the data where this backup began; whether that worked decides what the user is
    // told about the tape.
    const bool ended = EndDataAt(drive, device_start_);
    throw Failure{failure.message + "; " + DeviceStateAfterFailure(append_, ended)};
  }
}

TapeContents ReadTapeContents(const WindowsTape& tape) {
  TapeContents contents;
  if (!tape.device) {
    // A missing file is no error here: the empty contents make the listing say that there are no
    // backups.
    if (!Exists(tape)) return contents;  // no backup made yet
    HeldTapeFile file(tape, HeldTapeFile::Use::kRead);
    contents.index = file.Index();
    contents.being_written = file.being_written();
    // While another run is writing, a file without a readable backup may just be unfinished, so it
    // is not refused then.
    if (contents.index.backups.empty() && contents.index.end == archive::TapeEnd::kNotAnArchive &&
        file.Size() > 0 && !contents.being_written)
      throw Failure{"TAPE=" + tape.shown + " is not a tape file (" + contents.index.damage + ")."};
    return contents;
  }
  // Each backup is a tape file of its own: read each in turn until one holds nothing.
  HANDLE handle = OpenDevice(tape, GENERIC_READ);
  archive::TapeIndex& whole = contents.index;
  try {
    Win32TapeCalls drive(handle);
    Rewind(drive, tape.shown);
    HandleSource source(handle, tape.shown);
    for (;;) {
      archive::TapeIndex file = archive::IndexTape(source);
      // A clean end without a backup marks the end of the tape: after two files with one backup
      // each, the third turn stops here with two in the list.
      if (file.backups.empty() && file.end == archive::TapeEnd::kClean) break;
      for (archive::Backup& backup : file.backups) whole.backups.push_back(std::move(backup));
      // Damage ends the walk. The backups found so far stay in the list, those of the damaged file
      // included, and its damage becomes that of the whole tape.
      if (file.end != archive::TapeEnd::kClean) {
        whole.end = file.end;
        whole.damage = file.damage;
        whole.damaged = std::move(file.damaged);
        break;
      }
    }
    Rewind(drive, tape.shown);
  } catch (...) {
    // Nothing owns the handle, so it is closed here before the error goes on.
    CloseHandle(handle);
    throw;
  }
  CloseHandle(handle);
  return contents;
}

// For a tape drive only, as it opens the path as a device. It winds to the given file and passes
// its members to visit; the index itself is not kept. The tape is rewound afterwards, but not when
// an error cuts the reading short.
void ReadTapeFile(const WindowsTape& tape, std::uint32_t file,
                  const archive::MemberVisitor& visit) {
  HANDLE handle = OpenDevice(tape, GENERIC_READ);
  try {
    Win32TapeCalls drive(handle);
    WindToFile(drive, tape.shown, file);
    HandleSource source(handle, tape.shown);
    archive::IndexTape(source, visit);
    Rewind(drive, tape.shown);
  } catch (...) {
    CloseHandle(handle);
    throw;
  }
  CloseHandle(handle);
}

}  // namespace tapefront::tape::windows
