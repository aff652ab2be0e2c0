// Every sentence that says the backups on a tape are as they were rests on a fresh look at it.
#include "tape/tape_messages.h"

#include "tape/layout.h"
#include "tape/message_text.h"

namespace tapefront::tape {

// Ends as a full sentence, since RepairTapeFile adds another one after it.
std::string NotATapeMessage(const std::string& path, const archive::TapeIndex& index) {
  return "TAPE=" + path + " is not a tape file (" + index.damage +
         "): nothing was written to it. Set TAPE to a tape file, or to a new file to start one.";
}

std::string DamagedTapeMessage(const std::string& path, const archive::TapeIndex& index) {
  return "TAPE=" + path + " ends in a damaged backup (" + index.damage + ") after " +
         DescribeBackups(index) +
         ": nothing was written to it, as a backup appended there could not be read back. Run "
         "TAPE.EXE REPAIR to cut the damaged end off, then back up again.";
}

// The order of the cases matters: a backup still being written can look like a damaged end, so
// `being_written` is asked first and no REPAIR is suggested for it.
std::string TapeEndLine(const archive::TapeIndex& index, bool being_written) {
  if (being_written) return "A backup is being written to the tape now, after these.";
  if (index.end == archive::TapeEnd::kClean) return {};
  // The damaged backup takes the number after the complete ones: with 3 of those, the line offers
  // RESTORE 4. It is offered only if at least one member was read.
  if (index.damaged && !index.damaged->members.empty()) {
    return "After these the tape ends in a damaged backup (" + index.damage +
           "): TAPE.EXE RESTORE " + std::to_string(index.backups.size() + 1) +
           " gets back the files it holds whole, TAPE.EXE REPAIR cuts it off.";
  }
  return "After these the tape ends in a damaged backup (" + index.damage +
         ") that cannot be restored: TAPE.EXE REPAIR cuts it off.";
}

// Each result starts in lower case and ends with a period, so that it can close a sentence the
// caller began.
std::string StateAfterUndo(const std::string& path, const archive::TapeIndex& before,
                           const archive::TapeIndex* now, const std::string& undo_failure) {
  // Same means the undo reported no failure and the fresh look finds a clean end, as many backups
  // as before and the last one ending at the same byte. If 3 backups ended at 30720 and now end at
  // 40960, the second part reports what is there instead.
  const bool as_before =
      undo_failure.empty() && now != nullptr && now->end == archive::TapeEnd::kClean &&
      now->backups.size() == before.backups.size() && now->complete_end == before.complete_end;
  if (as_before) {
    return before.backups.empty()
               ? "the tape " + path + " is empty, as it was."
               : "the backups already on it are as they were, checked: " + DescribeBackups(*now) +
                     ".";
  }
  std::string text = "the tape " + path + " could not be put back as it was" +
                     (undo_failure.empty() ? "" : " (" + undo_failure + ")");
  // Without a fresh index nothing can be said about the contents, and `now` must not be
  // dereferenced below.
  if (now == nullptr)
    return text + " and cannot be read now; run TAPE.EXE LIST to see what is on it.";
  text += ": it now holds " + DescribeBackups(*now);
  if (now->end != archive::TapeEnd::kClean)
    text += " and then a damaged end; run TAPE.EXE REPAIR to cut the damaged end off.";
  else
    text += ".";
  return text;
}

// When starting over, the old backups are lost whether or not the filemark was written; `ended`
// only decides if the tape can be said to hold none. When appending, it decides if the failed
// backup is cut off from the earlier ones.
std::string DeviceStateAfterFailure(bool append, bool ended) {
  if (!append) {
    return std::string("the tape was being started over, so the backups that were on it ") +
           (ended ? "are overwritten and it now holds none." : "are overwritten.");
  }
  return ended ? "the tape's data ends before it again, as it was."
               : "the tape could not be put back as it was: the backup after the earlier ones is "
                 "not to be trusted.";
}

}  // namespace tapefront::tape
