// VERIFY: the disk is read as BACKUP read it (the same folder, pattern and /s, kept in the
// backup), then each member is compared with what came from the disk: there at all, size, date,
// content byte for byte, attributes where the backup kept them.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "tape/disk_reading.h"
#include "tape/display_text.h"
#include "tape/failure.h"
#include "tape/message_text.h"
#include "tape/progress.h"
#include "tape/reading_commands.h"
#include "tape/restore_plan.h"
#include "tape/utf8_path.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

// The disk read as the backup was made; a backup without that record took the whole disk.
Arguments ReadingArguments(char drive, const DiskDetails& details) {
  // With no record, the words stand for the whole disk: drive `A` gives `A:\*.*` with `/s`.
  std::vector<std::string> words = {"BACKUP", std::string(1, drive) + ":\\*.*", "/s"};
  if (!details.source.empty()) {
    // The record holds what followed the drive letter, with ` /s` at its end when subfolders were
    // taken. `\DOCS\*.TXT /s` is 14 characters, so cutting 3 leaves `\DOCS\*.TXT`; the drive goes
    // in front and `/s` becomes a word of its own.
    const std::string source = details.source;
    const bool subfolders = source.ends_with(" /s");
    words = {"BACKUP",
             std::string(1, drive) + ":" + source.substr(0, source.size() - (subfolders ? 3 : 0))};
    if (subfolders) words.push_back("/s");
  }
  // The record goes through the parser of the command line, so a record the parser refuses ends
  // VERIFY here, before the disk is read.
  const ParsedArguments parsed = ParseArguments(words);
  if (!parsed.arguments) throw Failure{"The backup's record of what it took is damaged."};
  return *parsed.arguments;
}

// Compares block by block, asking the disk for exactly as many bytes as the tape just gave, so the
// two stay in step whatever size the tape's reads come in. A short read from the disk counts as a
// difference.
bool SameContent(const fs::path& file, archive::MemberData& data) {
  std::ifstream disk(file, std::ios::binary);
  char tape_block[64 * 1024], disk_block[64 * 1024];
  for (std::size_t count; (count = data.Read(tape_block, sizeof tape_block)) > 0;) {
    disk.read(disk_block, static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(disk.gcount()) != count ||
        std::memcmp(tape_block, disk_block, count) != 0)
      return false;
  }
  // The disk file must end where the member ends. For an empty member the loop never runs, and
  // this line alone decides.
  return disk.peek() == std::char_traits<char>::eof();
}

// Whole seconds since 1970, rounded down so that times before 1970 go to the earlier second, or -1
// when the date cannot be read. The error_code overload keeps such a failure from throwing out of
// the comparison.
std::int64_t ModifiedSeconds(const fs::path& file) {
  std::error_code error;
  const auto written = fs::last_write_time(file, error);
  if (error) return -1;
  const auto time = std::chrono::file_clock::to_sys(written);
  return std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
}

}  // namespace

// Copies the disk's files into a staging folder, walks the backup once against those copies, and
// collects the differences instead of stopping at the first. Any difference ends in a Failure, so
// the caller can tell a mismatch from a match.
void Verify(const Arguments& arguments) {
  const Tape tape = FindTape(false);
  const ChosenBackup chosen = ChooseBackup(tape, arguments.backup_number);
  const DiskDetails kept = DetailsFromRecords(chosen.backup.global_records);
  const std::string disk_name = "the disk in " + std::string(1, arguments.drive) + ":";
  std::cout << "Comparing backup " << chosen.number << " (" << BackupTitle(chosen) << ") with "
            << disk_name << std::endl;

  StagingFolder staging;
  // The drive comes from this command, the folder, pattern and subfolders from the backup's own
  // record.
  const Arguments reading = ReadingArguments(arguments.drive, kept);
  const FileSizes staged = ReadDiskToCompare(reading, staging.path(), chosen.backup.bytes);
  // A backup that kept no attributes and no label has none to compare.
  const DiskDetails found =
      kept.recorded ? ReadDiskDetails(reading, staging.path(), ReadVolumeLabel(arguments.drive))
                    : DiskDetails{};
  std::set<std::string> on_disk;  // files and folders not yet met in the backup
  // Names are taken relative to the staging folder with '/' between folders, the form in which the
  // members are looked up below.
  for (const auto& entry : fs::recursive_directory_iterator(staging.path()))
    on_disk.insert(Utf8Name(entry.path().lexically_relative(staging.path())));

  std::vector<std::string> differences;
  // Returns nothing, so the member callback can write `return differ(...)` to record a difference
  // and be done with that member.
  const auto differ = [&](const std::string& name, const std::string& how) {
    differences.push_back(DosPath(VisibleText(name)) + ": " + how);
  };
  // Two missing labels are equal; a label on one side only is a difference, shown as `(none)` for
  // the other.
  if (kept.recorded && kept.volume_label != found.volume_label) {
    differences.push_back(
        "the disk's label: " + VisibleText(found.volume_label.value_or("(none)")) +
        ", in the backup " + VisibleText(kept.volume_label.value_or("(none)")));
  }
  {
    ProgressLine progress("Verifying", chosen.backup.bytes);
    std::uintmax_t done = 0;
    ReadBackupData(tape, chosen, [&](const archive::Member& member, archive::MemberData& data) {
      std::string why;
      // CleanName gives an empty name for one it refuses and puts the reason in `why`. The message
      // then shows the member's raw name, since there is no cleaned one.
      const std::string name = CleanName(member.name, why);
      if (name == ".") return;
      if (name.empty()) return differ(member.name, "a name no disk can hold (" + why + ")");
      const fs::path path = staging.path() / Utf8Path(name);
      // Taken out of the set before any of the checks below can return, so that a file reported
      // for another reason is not listed again at the end as missing from the backup. The match is
      // exact, upper and lower case included.
      const bool there = on_disk.erase(name) > 0;
      // The list of cut-off members is searched by the raw name, not the cleaned one. Their data
      // is incomplete, so comparing size or content would say nothing about the disk.
      if (std::find(chosen.cut_off.begin(), chosen.cut_off.end(), member.name) !=
          chosen.cut_off.end())
        return differ(name, "cut off on the damaged tape");
      const auto compare_attributes = [&] {
        const auto letters = [&name](const DiskDetails& details) {
          // A name without an entry is `unknown`, which differs from an entry without letters,
          // `none`. With `RA` kept and nothing set now, the line reads "attributes RA in the
          // backup, none on the disk".
          const auto entry = details.attributes.find(name);
          if (entry == details.attributes.end()) return std::string("unknown");
          return entry->second.empty() ? std::string("none") : entry->second;
        };
        if (kept.recorded && letters(kept) != letters(found)) {
          differ(name, "attributes " + letters(kept) + " in the backup, " + letters(found) +
                           " on the disk");
        }
      };
      // Folders are compared by presence and attributes only; their dates are not looked at.
      if (member.type == archive::MemberType::kFolder) {
        if (!there || !fs::is_directory(path)) return differ(name, "a folder missing on the disk");
        return compare_attributes();
      }
      if (member.type != archive::MemberType::kFile) return differ(name, "no file a disk holds");
      progress.Update(DosPath(VisibleText(name)), done);
      // Counted before the checks that may return, so a missing file still moves the progress on
      // by its size.
      done += member.size;
      if (!there || !fs::is_regular_file(path)) return differ(name, "missing on the disk");
      // Content is read only when the sizes agree. The date and attributes are compared either
      // way, so one file can add up to three differences.
      if (fs::file_size(path) != member.size) {
        differ(name, std::to_string(member.size) + " bytes in the backup, " +
                         std::to_string(fs::file_size(path)) + " on the disk");
      } else if (!SameContent(path, data)) {
        differ(name, "its content differs");
      }
      if (ModifiedSeconds(path) != member.mtime) {
        differ(name, "dated " + LocalDate(member.mtime) + " in the backup, " +
                         LocalDate(ModifiedSeconds(path)) + " on the disk");
      }
      compare_attributes();
    });
  }  // the progress line gone before the differences are listed
  // What no member claimed is left over, folders as well as files, and comes out in name order
  // because the set is sorted.
  for (const std::string& name : on_disk) differ(name, "on the disk, not in the backup");
  if (differences.empty()) {
    std::cout << "Backup " << chosen.number << " matches " << disk_name << ", "
              << Files(staged.size()) << "." << std::endl;
    return;
  }
  for (const std::string& difference : differences) std::cout << "  " << difference << "\n";
  // The number counts differences, not files: a file with another date and other attributes counts
  // as two.
  throw Failure{"Backup " + std::to_string(chosen.number) + " and " + disk_name + " differ in " +
                std::to_string(differences.size()) +
                (differences.size() == 1 ? " place" : " places") + " (listed above)."};
}

}  // namespace tapefront::tape
