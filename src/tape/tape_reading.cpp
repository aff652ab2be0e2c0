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

}  // namespace

archive::TapeIndex IndexBackups(const Tape& tape, int number) {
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
