// One backup on the tape, found by the number LIST shows and read with the archive reader. On a
// tape device backup n is tape file n-1 (mt counts from 0); in a file the archives follow each
// other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tape/archive/tape_index.h"
#include "tape/tape.h"

namespace tapefront::tape {

struct ChosenBackup {
  archive::Backup backup;
  int number = 0;  // from 1, as LIST counts
  int count = 0;   // the complete backups on the tape
  // For the damaged backup after the complete ones: what is wrong, and the files whose data is
  // cut off, left out of `backup`, which holds the members before the damage.
  std::string damage;
  std::vector<std::string> cut_off;
};

// Finds backup `number` (from 1; 0 for the last complete one) without reading its files' data;
// the number after the last complete backup gives the damaged one, as far as it reads. A number
// past them fails with what to do.
ChosenBackup ChooseBackup(const Tape& tape, int number);

// The tape's backups, as far as `number` needs them (0: all), with what follows the last
// complete one. This and ReadBackupData are each platform's own; ChooseBackup is shared.
archive::TapeIndex IndexBackups(const Tape& tape, int number);

using DataVisitor = std::function<void(const archive::Member& member, archive::MemberData& data)>;

// Reads `chosen` again from the tape, giving each of its members with its data to `visit`.
void ReadBackupData(const Tape& tape, const ChosenBackup& chosen, const DataVisitor& visit);

// A tape device read in whole tape blocks (a read shorter than the block fails), given on in
// the pieces the reader asks for.
class DeviceSource : public archive::ByteSource {
 public:
  explicit DeviceSource(const Tape& tape);
  ~DeviceSource() override;
  DeviceSource(const DeviceSource&) = delete;
  DeviceSource& operator=(const DeviceSource&) = delete;
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  std::string path_;
  int fd_ = -1;
  std::string block_;
  std::size_t block_at_ = 0;
};

// At most `limit` bytes of `source`: one backup's own bytes of a tape file.
class LimitedSource : public archive::ByteSource {
 public:
  LimitedSource(archive::ByteSource& source, std::uint64_t limit) : source_(source), left_(limit) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  archive::ByteSource& source_;
  std::uint64_t left_;
};

}  // namespace tapefront::tape
