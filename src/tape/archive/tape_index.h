// The archives on a tape read block by block: every backup's label, date and members, and where
// the complete archives end. Portable and pure: the bytes come from a ByteSource the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tapefront::tape::archive {

// Bytes in order from a tape file or device. Read fills up to `size` bytes and returns how many;
// 0 means the end. It throws (the caller's own failure type) on a read error. The reader asks for
// 64 KiB at a time, more than a tape record, and never again after a 0 (on a tape, a file mark).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

enum class MemberType { kFile, kFolder, kSymlink, kHardLink, kOther };

struct Member {
  std::string name;  // as stored (pax path, GNU long name or ustar prefix+name), no trailing '/'
                     // and up to a NUL; outside input: it may be absolute or hold ".." parts
  MemberType type = MemberType::kOther;
  std::uint64_t size = 0;  // of its data on the tape
  std::int64_t mtime = 0;  // seconds since 1970 UTC
  std::uint32_t mtime_nanoseconds = 0;
  std::uint32_t mode = 0;                      // permission bits (07777)
  std::string link;                            // a link's target
  std::map<std::string, std::string> records;  // this member's own pax records (type 'x')
  std::uint64_t header_offset = 0;  // first header block (x/L/K included), from the tape's start
  std::uint64_t data_offset = 0;
};

struct Backup {             // one archive on the tape
  std::uint64_t start = 0;  // offset of its first block
  std::uint64_t end = 0;    // offset just after its last record (where the next archive starts)
  std::optional<std::string> label;  // GNU.volume.label from a global header, or a GNU 'V' header
  std::int64_t date = 0;             // the label header's mtime, else the first member's
  std::map<std::string, std::string> global_records;  // pax 'g' records
  std::vector<Member> members;  // the 'V' label header and 'g' headers are not members
  int files = 0;                // regular files among the members
  std::uint64_t bytes = 0;      // their sizes added up
};

enum class TapeEnd { kClean, kDamaged, kNotAnArchive };

struct TapeIndex {
  std::vector<Backup> backups;     // the complete archives, in order
  std::uint64_t complete_end = 0;  // just after the last complete archive (0 if none)
  TapeEnd end = TapeEnd::kClean;   // empty input is kClean with no backups
  std::string damage;              // in words, what stands past complete_end when not kClean
                                   // ("cut off inside SOME/FILE.TXT", "not a tar archive", ...)
  // The archive the damage is in, as far as it was read: its end is where reading stopped, its
  // last member may be the one cut off. None for garbage or a tape that is not an archive.
  std::optional<Backup> damaged;
};

// A member's data as it is read; Read returns 0 at its end.
class MemberData {
 public:
  virtual ~MemberData() = default;
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// Called for each member of each archive as the reader reaches it (backup = the archive being
// read, its members so far, this one last). The visitor may read the data; what it leaves unread
// is skipped. Data cut off ends early. Members of the archive found damaged are visited too.
using MemberVisitor = std::function<void(std::size_t backup_number, const Backup& backup,
                                         const Member& member, MemberData& data)>;

// Reads the whole source. An archive counts as complete once its end (two zero blocks) is read;
// zero blocks after it (record padding, 10240-byte records) belong to it; a following non-zero
// block starts the next archive. Truncation, a bad checksum or garbage stop the walk: what came
// before stays in `backups`, the rest is described by `end`/`damage`. Hostile input (huge sizes,
// endless long names, malformed pax records) never crashes or exhausts memory. Zero blocks at the
// tape's start are an empty archive, as tar writes one with no files; hard links and folders
// carry no data whatever their size field says, as GNU tar reads them.
TapeIndex IndexTape(ByteSource& source, const MemberVisitor& visit = {});

}  // namespace tapefront::tape::archive
