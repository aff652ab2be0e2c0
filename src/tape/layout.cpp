// The listing and the read-back of a backup, both through the shared tar reader.
#include "tape/layout.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "tape/display_text.h"
#include "tape/message_text.h"
#include "tape/utf8_path.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

// Converts from the file clock's own epoch to the system clock's, so the result can be held
// against a tar member's mtime. Fractions of a second are dropped: 10.9 gives 10. Throws when the
// file's date cannot be read.
std::int64_t ModifiedSeconds(const fs::path& file) {
  const auto time = std::chrono::file_clock::to_sys(fs::last_write_time(file));
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// Whether the member's data is the staged file's content, byte for byte.
bool SameContent(archive::MemberData& data, const fs::path& file) {
  std::ifstream staged(file, std::ios::binary);
  char ours[65536], theirs[65536];
  for (;;) {
    // The tape side sets the pace: as many bytes are asked of the staged file as just came from
    // the member, so a shorter file shows as a smaller gcount.
    const std::size_t count = data.Read(theirs, sizeof theirs);
    staged.read(ours, static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(staged.gcount()) != count) return false;
    // The member has ended; a longer staged file still has a byte to peek at and so differs.
    if (count == 0) return staged.peek() == std::char_traits<char>::eof();
    if (std::char_traits<char>::compare(ours, theirs, count) != 0) return false;
  }
}

}  // namespace

BackupEntry DescribeBackup(const archive::Backup& backup) {
  BackupEntry entry;
  // Kept apart from the text, which alone could not tell a missing label after the fallback on the
  // next line.
  entry.labelled = backup.label.has_value();
  entry.label = backup.label.value_or("");
  entry.date = LocalDate(backup.date);
  entry.files = backup.files;
  entry.bytes = backup.bytes;
  // A record without a value still has to mark the backup, because ListingText takes an empty
  // `incomplete` for a whole one.
  if (const auto note = backup.global_records.find(kIncompleteRecord);
      note != backup.global_records.end())
    entry.incomplete = note->second.empty() ? "incomplete" : note->second;
  return entry;
}

// Gives for example: 1 "DISK01" of 2026-12-21 10:00. `number` is the one shown to the user,
// counted from 1.
std::string NameBackup(std::size_t number, const BackupEntry& entry) {
  return std::to_string(number) + " " +
         (entry.labelled ? "\"" + entry.label + "\"" : "(no label)") + " of " + entry.date;
}

std::string ListingText(const std::vector<BackupEntry>& backups) {
  std::string text;
  char line[256];
  // The widths here must match those of the rows below, or the headings no longer stand over their
  // columns.
  std::snprintf(line, sizeof line, "%4s  %-40s  %-16s  %6s  %10s\n", "No.", "Label", "Date",
                "Files", "Bytes");
  text += line;
  // Raised before each row is printed, so the first backup is No. 1, as in DescribeBackups.
  int number = 0;
  for (const BackupEntry& backup : backups) {
    const std::string label = backup.labelled ? "\"" + backup.label + "\"" : "(no label)";
    // Aligned by the columns the label takes on the screen, its control characters visible.
    std::snprintf(line, sizeof line, "%4d  %s  %-16s  %6d  %10ju\n", ++number,
                  PadToWidth(VisibleText(label), 40).c_str(), backup.date.c_str(), backup.files,
                  backup.bytes);
    text += line;
    if (!backup.incomplete.empty())
      text += "      INCOMPLETE: " + backup.incomplete + " (backed up with /p)\n";
  }
  return text;
}

std::string DescribeBackups(const archive::TapeIndex& index) {
  if (index.backups.empty()) return "no complete backup";
  std::string text =
      std::to_string(index.backups.size()) +
      (index.backups.size() == 1 ? " complete backup (No. " : " complete backups (No. ");
  for (std::size_t i = 0; i < index.backups.size(); ++i) {
    if (i > 0) text += ", No. ";
    // With more than four backups only the first three and the last are named: of six, Nos. 1, 2,
    // 3 and 6. Exactly four are all named, since the dots would save nothing.
    if (i == 3 && index.backups.size() > 4) {
      text += "... No. ";
      // Jumps to the last index; the loop's own increment then ends it.
      i = index.backups.size() - 1;
    }
    text += NameBackup(i + 1, DescribeBackup(index.backups[i]));
  }
  return text + ")";
}

// Works in two halves: the callback checks each file while IndexTape walks the tape, and the
// checks after it judge the archive as a whole. Only the first difference is kept.
std::string CompareWithStaged(archive::ByteSource& source, const fs::path& staging,
                              const FileSizes& staged, const std::string& label) {
  std::string difference;
  // Names still waited for. Each is struck off when its member comes by, so a second member of the
  // same name is reported as not read from the disk, and what remains at the end is missing on the
  // tape.
  FileSizes unseen = staged;
  const archive::TapeIndex index =
      archive::IndexTape(source, [&](std::size_t, const archive::Backup&,
                                     const archive::Member& member, archive::MemberData& data) {
        if (!difference.empty() || member.type != archive::MemberType::kFile) return;
        const auto file = unseen.find(member.name);
        if (file == unseen.end()) {
          difference = member.name + " is on the tape but was not read from the disk";
          return;
        }
        const fs::path path = staging / Utf8Path(member.name);
        // Cheapest check first: the content is read only when size and date already agree.
        if (member.size != file->second) {
          difference = member.name + " has " + std::to_string(member.size) +
                       " bytes on the tape, " + std::to_string(file->second) + " on the disk";
        } else if (member.mtime != ModifiedSeconds(path)) {
          difference = member.name + " has another date on the tape";
        } else if (!SameContent(data, path)) {
          difference = member.name + " differs from what was read from the disk";
        }
        // Last, because the messages above still use the iterator's size.
        unseen.erase(file);
      });
  // A difference in a named file is told before damage to the archive, being the more exact
  // message.
  if (!difference.empty()) return difference;
  if (index.end != archive::TapeEnd::kClean || index.backups.size() != 1)
    return index.damage.empty() ? "the backup does not read back as one archive" : index.damage;
  if (index.backups.front().label.value_or("") != label) return "the label reads back otherwise";
  if (!unseen.empty()) return unseen.begin()->first + " is missing on the tape";
  return {};
}

}  // namespace tapefront::tape
