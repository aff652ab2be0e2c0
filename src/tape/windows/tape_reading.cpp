// The shared reading commands' way to the tape on Windows: the tape a file or a tape drive, each
// backup found by the number LIST shows and read again for its data.
#include "tape/tape_reading.h"

#include "console/windows/win32.h"
#include "tape/failure.h"
#include "tape/windows/tape_access.h"
#include "tape/windows/tape_drive.h"
#include "tape/windows/win32_text.h"

namespace tapefront::tape {
namespace {

windows::WindowsTape OnWindows(const Tape& tape) {
  return {windows::Wide(tape.path), tape.path, tape.device};
}

}  // namespace

Tape FindTape(bool for_writing) {
  const windows::WindowsTape found = windows::FindTape(for_writing);
  return {found.shown, found.device};
}

archive::TapeIndex IndexBackups(const Tape& tape, int) {
  const windows::WindowsTape windows_tape = OnWindows(tape);
  if (!tape.device && GetFileAttributesW(windows_tape.path.c_str()) == INVALID_FILE_ATTRIBUTES)
    return {};
  return windows::ReadTapeContents(windows_tape).index;
}

void ReadBackupData(const Tape& tape, const ChosenBackup& chosen, const DataVisitor& visit) {
  const archive::MemberVisitor first_archive =
      [&](std::size_t backup_number, const archive::Backup&, const archive::Member& member,
          archive::MemberData& data) {
        if (backup_number == 0) visit(member, data);
      };
  const windows::WindowsTape windows_tape = OnWindows(tape);
  if (tape.device) {
    windows::ReadTapeFile(windows_tape, static_cast<std::uint32_t>(chosen.number - 1),
                          first_archive);
    return;
  }
  windows::HeldTapeFile file(windows_tape, windows::HeldTapeFile::Use::kRead);
  file.MoveTo(chosen.backup.start);
  windows::HandleSource whole(file.handle(), windows_tape.shown);
  LimitedSource source(whole, chosen.backup.end - chosen.backup.start);
  archive::IndexTape(source, first_archive);
}

}  // namespace tapefront::tape
