/*
 * Winds a tape drive to where a backup goes, ends the backup with a filemark and turns a failed
 * call into one line saying what to do. The free functions reach the drive only through TapeCalls,
 * which Win32TapeCalls carries out with the Win32 tape functions. PositionForBackup comes first:
 * the block it returns is where EndBackup goes back to for the read-back, or EndDataAt after a
 * failure. Errors become a thrown Failure through Check, except in EndDataAt.
 */
#include "tape/windows/tape_drive.h"

#include "console/windows/win32.h"
#include "tape/failure.h"
#include "tape/windows/win32_text.h"

namespace tapefront::tape::windows {
namespace {

// A drive reports a loaded or changed tape and a bus reset once, on the first call after them.
bool Passing(unsigned long error) {
  return error == ERROR_MEDIA_CHANGED || error == ERROR_BUS_RESET;
}

void Check(const std::string& shown, unsigned long error) {
  if (error != ERROR_SUCCESS) throw Failure{ExplainTapeError(shown, error)};
}

// The first call uses up a passing report, so ERROR_MEDIA_CHANGED followed by success counts as
// ready. The second answer stands, even if it is a passing error again.
unsigned long ReadyStatus(TapeCalls& drive) {
  const unsigned long error = drive.Status();
  return Passing(error) ? drive.Status() : error;
}

}  // namespace

std::string ExplainTapeError(const std::string& shown, unsigned long error) {
  const std::string says = " (" + SystemMessage(error) + ")";
  switch (error) {
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_NOT_READY: return "There is no tape in " + shown + ": insert one and try again.";
    case ERROR_WRITE_PROTECT:
      return "The tape in " + shown +
             " is write-protected: slide its tab to writable, or use "
             "another tape.";
    case ERROR_END_OF_MEDIA:
    case ERROR_EOM_OVERFLOW:
      return "The tape in " + shown + " is full: start a new tape (without /a on it).";
    case ERROR_FILEMARK_DETECTED:
    case ERROR_NO_DATA_DETECTED:
    case ERROR_SETMARK_DETECTED:
    case ERROR_BEGINNING_OF_MEDIA:
      return "The tape in " + shown + " ends before the place asked for" + says +
             ": LIST shows what it holds.";
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return shown + " cannot do what a backup needs" + says +
             ": set TAPE to a file, or use a drive that finds the end of its data.";
    case ERROR_SHARING_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_BUSY: return shown + " is in use" + says + ": wait until the other program is done.";
    default:
      return "The tape drive " + shown + " failed" + says + ": check the tape and the drive.";
  }
}

std::uint64_t PositionForBackup(TapeCalls& drive, const std::string& shown, bool append) {
  Check(shown, ReadyStatus(drive));
  const unsigned long method = append ? TAPE_SPACE_END_OF_DATA : TAPE_REWIND;
  unsigned long error = drive.Position(method, 0);
  // A tape changed since the status check is reported by this move instead, so the same move is
  // asked for once more.
  if (Passing(error)) error = drive.Position(method, 0);
  Check(shown, error);
  std::uint64_t start = 0;
  Check(shown, drive.Where(start));
  return start;
}

void EndBackup(TapeCalls& drive, const std::string& shown, std::uint64_t start) {
  Check(shown, drive.WriteFilemark());
  Check(shown, drive.Position(TAPE_LOGICAL_BLOCK, start));
}

// Runs after something has already failed, so it answers with a bool instead of throwing. The &&
// keeps a filemark from being written wherever the tape stands when the winding fails.
bool EndDataAt(TapeCalls& drive, std::uint64_t start) {
  return drive.Position(TAPE_LOGICAL_BLOCK, start) == ERROR_SUCCESS &&
         drive.WriteFilemark() == ERROR_SUCCESS;
}

void Rewind(TapeCalls& drive, const std::string& shown) {
  Check(shown, ReadyStatus(drive));
  Check(shown, drive.Position(TAPE_REWIND, 0));
}

void WindToFile(TapeCalls& drive, const std::string& shown, std::uint32_t file) {
  Rewind(drive, shown);
  // File 2 starts just past the second filemark; file 0 starts where the rewind stopped.
  if (file > 0) Check(shown, drive.Position(TAPE_SPACE_FILEMARKS, file));
}

unsigned long Win32TapeCalls::Status() {
  return GetTapeStatus(handle_);
}

unsigned long Win32TapeCalls::Position(unsigned long method, std::uint64_t count) {
  // The count goes over as two 32-bit halves, low first; FALSE waits until the move is done.
  return SetTapePosition(handle_, method, 0, static_cast<DWORD>(count),
                         static_cast<DWORD>(count >> 32), FALSE);
}

unsigned long Win32TapeCalls::Where(std::uint64_t& block) {
  DWORD partition = 0, low = 0, high = 0;
  const DWORD error = GetTapePosition(handle_, TAPE_LOGICAL_POSITION, &partition, &low, &high);
  block = (static_cast<std::uint64_t>(high) << 32) | low;
  return error;
}

unsigned long Win32TapeCalls::WriteFilemark() {
  return WriteTapemark(handle_, TAPE_FILEMARKS, 1, FALSE);
}

}  // namespace tapefront::tape::windows
