// Finding a backup reads the tape's headers once; reading it again for its data takes only its
// own bytes of a file, or its own tape file of a device.
#include "tape/tape_reading.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tape/failure.h"
#include "tape/tape_file.h"

namespace tapefront::tape {
namespace {

// A multiple of the 10240-byte records tar writes, which a tape device gives whole.
constexpr std::size_t kDeviceRead = 6 * 10240;

std::string Counted(int count) {
  return count == 1 ? "1 backup" : std::to_string(count) + " backups";
}

// A device's backup `number` is its tape file number - 1: the first archive in it.
archive::TapeIndex IndexTapeFile(const Tape& tape, int number,
                                 const archive::MemberVisitor& visit = {}) {
  MoveTape(tape, {"rewind"});
  if (number > 1) MoveTape(tape, {"asf", std::to_string(number - 1)});
  archive::TapeIndex index;
  {
    DeviceSource source(tape);
    index = archive::IndexTape(source, visit);
  }
  MoveTape(tape, {"rewind"});
  return index;
}

archive::TapeIndex IndexWholeTape(const Tape& tape, int number) {
  if (!tape.device) {
    const TapeFile file(tape.path, TapeFile::Use::kRead);
    return IndexFile(file.fd(), tape.path);
  }
  // The tape files are read only as far as needed: up to the wanted one, or all for the last.
  archive::TapeIndex index;
  for (int file = 1; number == 0 || file <= number; ++file) {
    archive::TapeIndex one = IndexTapeFile(tape, file);
    if (one.backups.empty()) {
      index.end = one.end;
      index.damage = one.damage;
      index.damaged = std::move(one.damaged);
      break;
    }
    index.backups.push_back(std::move(one.backups.front()));
  }
  return index;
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

DeviceSource::DeviceSource(const Tape& tape) : path_(tape.path) {
  fd_ = open(tape.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw Failure{"Cannot read the tape " + path_ + ": " + std::strerror(errno) + "."};
}

DeviceSource::~DeviceSource() {
  close(fd_);
}

std::size_t DeviceSource::Read(char* buffer, std::size_t size) {
  if (block_at_ == block_.size()) {
    block_.resize(kDeviceRead);
    ssize_t count;
    while ((count = read(fd_, block_.data(), block_.size())) < 0 && errno == EINTR) {
    }
    if (count < 0)
      throw Failure{"Cannot read the tape " + path_ + ": " + std::strerror(errno) + "."};
    block_.resize(static_cast<std::size_t>(count));
    block_at_ = 0;
  }
  const std::size_t given = std::min(size, block_.size() - block_at_);
  std::memcpy(buffer, block_.data() + block_at_, given);
  block_at_ += given;
  return given;
}

std::size_t LimitedSource::Read(char* buffer, std::size_t size) {
  const std::size_t count =
      left_ == 0
          ? 0
          : source_.Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left_)));
  left_ -= count;
  return count;
}

ChosenBackup ChooseBackup(const Tape& tape, int number) {
  const archive::TapeIndex index = IndexWholeTape(tape, number);
  const int count = static_cast<int>(index.backups.size());
  const int chosen = number == 0 ? count : number;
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

void ReadBackupData(const Tape& tape, const ChosenBackup& chosen, const DataVisitor& visit) {
  const archive::MemberVisitor first_archive =
      [&](std::size_t backup_number, const archive::Backup&, const archive::Member& member,
          archive::MemberData& data) {
        if (backup_number == 0) visit(member, data);
      };
  if (tape.device) {
    IndexTapeFile(tape, chosen.number, first_archive);
    return;
  }
  const TapeFile file(tape.path, TapeFile::Use::kRead);
  FileSource whole(file.fd(), chosen.backup.start, tape.path);
  LimitedSource source(whole, chosen.backup.end - chosen.backup.start);
  archive::IndexTape(source, first_archive);
}

}  // namespace tapefront::tape
