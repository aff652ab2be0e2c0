// RESTORE: the backup is found and every member checked against the target first; only a plan
// with nothing refused and nothing to overwrite is written, from a second read of the backup.
#include <cstdio>
#include <iostream>
#include <map>
#include <system_error>

#include "tape/disk.h"
#include "tape/disk_details.h"
#include "tape/display_text.h"
#include "tape/drive_writing.h"
#include "tape/failure.h"
#include "tape/folder_writer.h"
#include "tape/message_text.h"
#include "tape/progress.h"
#include "tape/reading_commands.h"
#include "tape/restore_plan.h"
#include "tape/utf8_path.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

// Restores files of a chosen backup in two passes. Restore first plans from the backup's index and
// from what the target holds, and RefuseUnsafePlan ends the run with a Failure unless the whole
// plan can be written. WritePlan then reads the backup again and passes the members that match the
// plan to a FolderWriter. A folder target is written directly, while a drive is filled from a
// staging folder by CopyToDrive.
Selection SelectionOf(const Arguments& arguments) {
  if (!arguments.pattern_given) return {};
  return {false, arguments.folder, arguments.pattern, arguments.subfolders};
}

// Names what stops the restore, before anything is written.
void RefuseUnsafePlan(const RestorePlan& plan, const ChosenBackup& chosen,
                      const std::string& target) {
  const std::string backup = "backup " + std::to_string(chosen.number);
  // A single refused member stops the whole restore. This comes before the check for existing
  // files, so /o is not offered for a plan that it could not help.
  if (!plan.refused.empty()) {
    std::cout << "Refused in " << backup << ":\n";
    for (const std::string& refused : plan.refused) std::cout << "  " << refused << "\n";
    throw Failure{std::to_string(plan.refused.size()) +
                  (plan.refused.size() == 1 ? " member" : " members") + " of " + backup +
                  " could be written outside " + target +
                  " or cannot be restored there (listed above); nothing was restored."};
  }
  // PlanRestore leaves this list empty when /o was given, so no test of the switch is needed here.
  if (!plan.existing.empty()) {
    std::cout << "Already in " << target << "\n";
    for (const std::string& name : plan.existing) std::cout << "  " << DosPath(name) << "\n";
    throw Failure{std::to_string(plan.existing.size()) +
                  (plan.existing.size() == 1 ? " file is" : " files are") + " in " + target +
                  " already (listed above); nothing was restored: /o overwrites them."};
  }
  // Tested last: when each matching member was refused, entries is empty too, and the refusal
  // above is the message that explains it.
  if (plan.entries.empty())
    throw Failure{"Nothing in " + backup + " matches; nothing was restored."};
}

// Writes the planned members from a second read of the backup, with the progress line.
void WritePlan(const Tape& tape, const ChosenBackup& chosen, const RestorePlan& plan,
               FolderWriter& writer, char drive) {
  // The pointers lead into plan.entries, which must not change while this map is in use.
  std::map<std::uint64_t, const PlannedEntry*> by_offset;
  std::uintmax_t total = 0;
  for (const PlannedEntry& entry : plan.entries) {
    // The plan's offsets count from the start of the tape, those of the second read from the start
    // of the backup. A member at 10240 in a backup that starts at 8192 is therefore filed under
    // 2048.
    by_offset[entry.member.header_offset - chosen.backup.start] = &entry;
    if (entry.member.type == archive::MemberType::kFile) total += entry.member.size;
  }
  ProgressLine progress("Restoring", total);
  std::uintmax_t done = 0;
  std::size_t written = 0;
  ReadBackupData(tape, chosen, [&](const archive::Member& member, archive::MemberData& data) {
    const auto planned = by_offset.find(member.header_offset);
    // The same member as checked, or nothing: a tape changed since is not trusted either.
    if (planned == by_offset.end() || planned->second->member.name != member.name ||
        planned->second->member.type != member.type || planned->second->member.link != member.link)
      return;
    const PlannedEntry& entry = *planned->second;
    // Folders and links count here as well, because the sum is compared with all planned entries
    // at the end.
    ++written;
    const std::string shown = DosPath(VisibleText(entry.name));
    // `bytes` counts within this member and `done` holds the files finished before it: with 1000
    // done and 200 of this one, the line shows 1200.
    writer.Write(entry, data, [&](std::uint64_t bytes) { progress.Update(shown, done + bytes); });
    if (entry.member.type == archive::MemberType::kFile) {
      done += entry.member.size;
      // snprintf cuts what does not fit: a very long name loses its end and the size after it, but
      // the buffer is not overrun.
      char line[512];
      std::snprintf(line, sizeof line, "  %-56s %10ju",
                    ((drive != '\0' ? std::string(1, drive) + ":\\" : "") + shown).c_str(),
                    std::uintmax_t{entry.member.size});
      progress.Print(line);
    }
  });
  // Finish runs before the count is compared, so the members that were written are completed even
  // when the restore then ends in a Failure.
  writer.Finish();
  if (written != plan.entries.size()) {
    throw Failure{"The tape changed while it was read: " + std::to_string(written) + " of the " +
                  std::to_string(plan.entries.size()) + " members checked were restored."};
  }
}

}  // namespace

void Restore(const Arguments& arguments) {
  const bool to_drive = arguments.target.empty();
  const std::string target = to_drive ? std::string(1, arguments.drive) + ":" : arguments.target;
  const Tape tape = FindTape(false);
  const ChosenBackup chosen = ChooseBackup(tape, arguments.backup_number);
  const DiskDetails details = DetailsFromRecords(chosen.backup.global_records);
  const Selection selection = SelectionOf(arguments);
  // Where kFoldersTakeDosNamesOnly holds, a folder is planned by a drive's rules too: links are
  // refused, and names that differ only in case count as the same.
  const PlanOptions options{arguments.overwrite, to_drive || kFoldersTakeDosNamesOnly};

  DriveContents drive_contents;
  RestorePlan plan;
  if (to_drive) {
    drive_contents = ReadDriveContents(arguments.drive);
    plan = PlanRestore(chosen.backup, selection, options, [&](const std::string& name) {
      const auto there = drive_contents.entries.find(UpperCase(name));
      return there == drive_contents.entries.end() ? Existing::kNothing : there->second;
    });
  } else {
    std::error_code error;
    // symlink_status looks at the name itself, so a link that leads nowhere counts as being there
    // and is refused below. is_directory follows links, so a link to a folder is accepted as the
    // target.
    const bool exists = fs::exists(fs::symlink_status(Utf8Path(target), error));
    if (exists && !fs::is_directory(Utf8Path(target)))
      throw Failure{target + " is there already and is no folder: name a folder to restore into."};
    plan = PlanRestore(chosen.backup, selection, options, [&](const std::string& name) {
      return exists ? LookInFolder(Utf8Path(target), name) : Existing::kNothing;
    });
  }
  // Must stay ahead of create_directories, so that a refused plan leaves no new folder behind.
  RefuseUnsafePlan(plan, chosen, target);
  if (!chosen.damage.empty()) {
    std::cout << "Backup " << chosen.number << " is damaged (" << VisibleText(chosen.damage)
              << "): the files it holds whole are restored." << std::endl;
  }

  if (!to_drive) {
    std::error_code error;
    // A folder that exists already is no error here; missing parents are made as well.
    fs::create_directories(Utf8Path(target), error);
    if (error) throw Failure{"Cannot make the folder " + target + ": " + error.message() + "."};
  }
  std::cout << "Restoring backup " << chosen.number << " (" << BackupTitle(chosen) << ") to "
            << target << std::endl;
  std::uintmax_t bytes = 0;
  int files = 0;
  for (const PlannedEntry& entry : plan.entries) {
    if (entry.member.type != archive::MemberType::kFile) continue;
    ++files;
    bytes += entry.member.size;
  }
  if (to_drive) {
    // The staging folder must outlive CopyToDrive, which reads from it. If WritePlan throws, as it
    // does when the tape changed, the copy is not reached and the drive gets none of the files.
    // The writer is told not to overwrite; /o matters only for the copy to the drive.
    StagingFolder staging;
    FolderWriter writer(staging.path(), false);
    WritePlan(tape, chosen, plan, writer, arguments.drive);
    CopyToDrive(arguments.drive, staging.path(), plan, drive_contents, details,
                arguments.overwrite);
  } else {
    FolderWriter writer(Utf8Path(target), arguments.overwrite);
    WritePlan(tape, chosen, plan, writer, '\0');
  }
  // The whole files are in place by now. Throwing still makes the command end as failed, with the
  // names the user has to get elsewhere.
  if (!chosen.cut_off.empty()) {
    std::string names;
    for (const std::string& name : chosen.cut_off)
      names += (names.empty() ? "" : ", ") + DosPath(VisibleText(name));
    throw Failure{Files(files) + ", " + Megabytes(bytes) + " restored to " + target +
                  "; cut off on the damaged tape and not restored: " + names + "."};
  }
  std::cout << Files(files) << ", " << Megabytes(bytes) << " restored to " << target << "."
            << std::endl;
}

}  // namespace tapefront::tape
