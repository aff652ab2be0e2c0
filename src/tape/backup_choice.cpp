// Choosing a backup by the number LIST shows, the same on every platform: the platform's
// IndexBackups reads the tape; a damaged backup at the end gives what it holds whole.
#include <algorithm>

#include "tape/failure.h"
#include "tape/tape_reading.h"

namespace tapefront::tape {
namespace {

std::string Counted(int count) {
  return count == 1 ? "1 backup" : std::to_string(count) + " backups";
}

// The damaged backup with the files whose data reaches past where reading stopped taken out.
ChosenBackup WholeMembersOf(const archive::TapeIndex& index, int number, int count) {
  ChosenBackup chosen{*index.damaged, number, count, index.damage, {}};
  archive::Backup& backup = chosen.backup;
  std::erase_if(backup.members, [&](const archive::Member& member) {
    const bool cut =
        member.type == archive::MemberType::kFile && member.data_offset + member.size > backup.end;
    if (cut) chosen.cut_off.push_back(member.name);
    return cut;
  });
  backup.files = 0;
  backup.bytes = 0;
  for (const archive::Member& member : backup.members) {
    if (member.type != archive::MemberType::kFile) continue;
    ++backup.files;
    backup.bytes += member.size;
  }
  return chosen;
}

}  // namespace

std::size_t LimitedSource::Read(char* buffer, std::size_t size) {
  const std::size_t count =
      left_ == 0
          ? 0
          : source_.Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left_)));
  left_ -= count;
  return count;
}

ChosenBackup ChooseBackup(const Tape& tape, int number) {
  const archive::TapeIndex index = IndexBackups(tape, number);
  const int count = static_cast<int>(index.backups.size());
  // The last, or the damaged first one of a tape that holds no complete backup.
  const int chosen = number == 0 ? std::max(count, 1) : number;
  if (chosen >= 1 && chosen <= count)
    return {index.backups[static_cast<std::size_t>(chosen - 1)], chosen, count, {}, {}};
  if (count == 0 && index.end == archive::TapeEnd::kClean)
    throw Failure{"There are no backups on " + tape.path + "."};
  if (count == 0 && index.end == archive::TapeEnd::kNotAnArchive)
    throw Failure{"TAPE=" + tape.path + " holds no backups: " + index.damage + "."};
  if (chosen == count + 1 && index.damaged && !index.damaged->members.empty())
    return WholeMembersOf(index, chosen, count);
  if (chosen == count + 1 && index.end != archive::TapeEnd::kClean) {
    throw Failure{"Backup " + std::to_string(chosen) + " on " + tape.path +
                  " cannot be read: " + index.damage + "."};
  }
  throw Failure{"There is no backup " + std::to_string(chosen) + " on " + tape.path +
                ": it holds " + Counted(count) + " (TAPE.EXE LIST shows them)."};
}

}  // namespace tapefront::tape
