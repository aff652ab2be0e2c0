// DIR: a backup's label, date and totals, the disk's own label and what was backed up, then one
// line per member with its attributes, date, time and size, as DOS lists a folder.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "tape/disk_details.h"
#include "tape/display_text.h"
#include "tape/message_text.h"
#include "tape/reading_commands.h"
#include "tape/restore_plan.h"

namespace tapefront::tape {
namespace {

using archive::MemberType;

// Each type fills at least 12 columns: a size is set to the right, so 1234 gets eight spaces
// before it, and a marker to the left. The buffer has room for the 20 digits of the largest 64-bit
// size.
std::string SizeColumn(const archive::Member& member) {
  char text[32];
  switch (member.type) {
    case MemberType::kFile:
      std::snprintf(text, sizeof text, "%12ju", std::uintmax_t{member.size});
      break;
    case MemberType::kFolder: std::snprintf(text, sizeof text, "%-12s", "<DIR>"); break;
    case MemberType::kSymlink:
    case MemberType::kHardLink: std::snprintf(text, sizeof text, "%-12s", "<LINK>"); break;
    case MemberType::kOther: std::snprintf(text, sizeof text, "%-12s", "<SPECIAL>"); break;
  }
  return text;
}

}  // namespace

std::string BackupTitle(const ChosenBackup& chosen) {
  std::string label = "(no label)";
  // Only a real label gets quotes, which tells a backup labelled "(no label)" from one without a
  // label.
  if (chosen.backup.label) label = '"' + VisibleText(*chosen.backup.label) + '"';
  return label + ", " + LocalDate(chosen.backup.date);
}

void ShowDirectory(const Arguments& arguments) {
  const Tape tape = FindTape(false);
  const ChosenBackup chosen = ChooseBackup(tape, arguments.backup_number);
  const archive::Backup& backup = chosen.backup;
  const DiskDetails details = DetailsFromRecords(backup.global_records);
  const auto folders = std::count_if(backup.members.begin(), backup.members.end(),
                                     [](const auto& m) { return m.type == MemberType::kFolder; });
  // A damaged backup is numbered one past the complete ones that count holds, so the total is left
  // out: it would read "Backup 3 of 2".
  const std::string of = chosen.damage.empty() ? " of " + std::to_string(chosen.count) : "";
  std::cout << "Backup " << chosen.number << of << " on " << tape.path << ": "
            << BackupTitle(chosen) << "\n"
            << Files(static_cast<std::uintmax_t>(backup.files)) << ", " << Bytes(backup.bytes)
            << ", " << folders << (folders == 1 ? " folder" : " folders") << "\n";
  if (!chosen.damage.empty()) {
    // ChooseBackup has already taken the cut-off files out of the members, so they are named here
    // and are in neither the totals above nor the lines below.
    std::cout << "Damaged (" << VisibleText(chosen.damage) << "): what it holds before the damage";
    for (const std::string& name : chosen.cut_off)
      std::cout << "; cut off: " << DosPath(VisibleText(name));
    std::cout << "\n";
  }
  if (details.volume_label)
    std::cout << "Disk label " << VisibleText(*details.volume_label) << "\n";
  if (!details.source.empty()) std::cout << "Backed up " << VisibleText(details.source) << "\n";
  // The widths match the member lines below. printf and cout may be mixed because the standard
  // streams are synchronised by default.
  std::printf("%-4s  %-16s  %12s  %s\n", "Attr", "Date", "Size", "Name");
  for (const archive::Member& member : backup.members) {
    std::string why;
    std::string name = CleanName(member.name, why);
    // The entry for the top folder itself gets no line.
    if (name == ".") continue;
    if (name.empty()) name = member.name;  // shown as it stands: RESTORE refuses it
    // Looked up by the name as cleaned above. A member without attributes gets four blanks, so the
    // columns after it stay in place.
    const auto attributes = details.attributes.find(name);
    const std::string letters = attributes == details.attributes.end() ? "" : attributes->second;
    std::string line = PadToWidth(letters, 4) + "  " + LocalDate(member.mtime) + "  " +
                       SizeColumn(member) + "  " + DosPath(VisibleText(name));
    if (!member.link.empty()) line += " -> " + DosPath(VisibleText(member.link));
    std::cout << line << "\n";
  }
  std::cout.flush();
}

}  // namespace tapefront::tape
