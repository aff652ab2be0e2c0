/*
 * Cuts a damaged end off a tape file and checks the result by reading the file again. The file is
 * indexed first, and a clean end or a file that is no tape stops the repair there. Otherwise the
 * user is asked, the file is cut at the end of its last complete backup, and a second index must
 * show a clean end. The two short functions give the answers for a tape device and for a missing
 * file.
 */
#include "tape/tape_repair.h"

#include "tape/failure.h"
#include "tape/layout.h"
#include "tape/message_text.h"
#include "tape/tape_messages.h"

namespace tapefront::tape {

std::string RepairTapeFile(const std::string& path, OpenTapeFile& file,
                           const std::function<bool(const std::string&)>& confirm) {
  const archive::TapeIndex index = file.Index();
  const std::uint64_t size = file.Size();
  if (index.end == archive::TapeEnd::kClean) {
    return "TAPE=" + path + " needs no repair: it holds " + DescribeBackups(index) + ".";
  }
  // With no complete backup `complete_end` leaves nothing worth keeping, so a TAPE set to some
  // other file by mistake is refused here, before the cut.
  if (index.backups.empty() && index.end == archive::TapeEnd::kNotAnArchive)
    throw Failure{NotATapeMessage(path, index) + " REPAIR leaves it alone."};
  // The size dropped is all that follows the last complete backup: 50000 bytes with `complete_end`
  // at 30720 drop 19280.
  const std::string drop = "the damaged end (" + index.damage + ", " +
                           Bytes(size - index.complete_end) + ") after " + DescribeBackups(index);
  if (!confirm("Cut TAPE=" + path + " back, dropping " + drop + "?"))
    throw Failure{"Nothing was changed.", 1};
  try {
    file.CutBack(index.complete_end);
  } catch (const Failure& failure) {
    throw Failure{"Repairing TAPE=" + path + " failed: " + failure.message + "."};
  }
  // The count is compared too, so a cut that lost a complete backup is not reported as a success.
  const archive::TapeIndex now = file.Index();
  if (now.end != archive::TapeEnd::kClean || now.backups.size() != index.backups.size())
    throw Failure{"TAPE=" + path + " still does not read as whole backups after the cut."};
  return "Dropped " + drop + "; TAPE=" + path + " now holds " + DescribeBackups(now) + ".";
}

std::string NoRepairOnDevice(const std::string& path) {
  return "TAPE=" + path +
         " is a tape device: each backup on it is a tape file of its own, and a damaged one "
         "does not hide those after it, so there is nothing to repair.";
}

std::string NoTapeFileToRepair(const std::string& path) {
  return "There is no tape file at " + path + " to repair.";
}

}  // namespace tapefront::tape
