// Arbitrary bytes as a tape: the index never crashes, its offsets agree with one another and
// with the input, member data handed to the visitor is the input's own bytes, and how the
// source splits its reads changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "tape/archive/tape_index.h"

using tapefront::fuzz::Check;
namespace archive = tapefront::tape::archive;

namespace {

// Serves the input as the tape, at most `chunk` bytes a read. The input is indexed twice: once
// with unlimited reads and a visitor that samples member data, once in small pieces without a
// visitor. CheckIndex tests the first index against the input, and the second must agree with the
// first.
class Source : public archive::ByteSource {
 public:
  Source(std::string_view tape, std::size_t chunk) : tape_(tape), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    // The chunk must be above 0, or Read would return 0 with tape still left.
    const std::size_t part = std::min({size, chunk_, tape_.size()});
    std::memcpy(buffer, tape_.data(), part);
    tape_.remove_prefix(part);
    return part;
  }

 private:
  std::string_view tape_;
  std::size_t chunk_;
};

// Walks the backups in tape order, carrying the end of the last one in `next`, and adds up each
// backup's files and bytes again from its members.
void CheckIndex(const archive::TapeIndex& index, std::string_view tape) {
  using archive::TapeEnd;
  Check((index.end == TapeEnd::kClean) == index.damage.empty(), "damage told unless clean");
  Check(index.end != TapeEnd::kNotAnArchive || index.backups.empty(), "no archive, no backups");
  Check(index.end != TapeEnd::kClean || index.complete_end == tape.size(), "clean to the end");
  Check(index.complete_end <= tape.size(), "complete end within the tape");
  std::uint64_t next = 0;
  for (const archive::Backup& backup : index.backups) {
    // The first backup must start at 0 and each later one exactly where the one before ended, so
    // there are no gaps or overlaps.
    Check(backup.start == next && backup.start < backup.end, "backups follow one another");
    Check(backup.end % 512 == 0, "backups end on a block");
    next = backup.end;
    int files = 0;
    std::uint64_t bytes = 0;
    for (const archive::Member& member : backup.members) {
      Check(member.header_offset >= backup.start && member.header_offset < member.data_offset,
            "a member's header before its data");
      Check(member.data_offset % 512 == 0, "data starts on a block");
      // The size is compared with the room left, since adding a huge size to the offset could wrap
      // around.
      Check(member.size <= backup.end - member.data_offset, "data within its backup");
      // One character is let through so that a name of just "/" may stand.
      Check(member.name.size() <= 1 || member.name.back() != '/', "no trailing slash");
      Check(member.mtime_nanoseconds < 1'000'000'000, "nanoseconds below a second");
      // Only plain files count towards the totals; folders and links add nothing.
      if (member.type == archive::MemberType::kFile) {
        ++files;
        bytes += member.size;
      }
    }
    Check(files == backup.files && bytes == backup.bytes, "files and bytes added up");
  }
  // With no backups `next` is still 0, so the complete end must be 0 too.
  Check(index.complete_end == next, "complete end after the last backup");
  // A damaged archive must start where the complete ones stop and hold at least one byte. It need
  // not end on a block, only within the tape.
  Check(!index.damaged ||
            (index.end == TapeEnd::kDamaged && index.damaged->start == next &&
             index.damaged->start < index.damaged->end && index.damaged->end <= tape.size()),
        "the damaged archive after the complete ones");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view tape(reinterpret_cast<const char*>(data), size);
  // The visitor reads a varying part of each member and compares it with the input.
  std::size_t visited = 0;
  const archive::MemberVisitor visit = [&](std::size_t, const archive::Backup& backup,
                                           const archive::Member& member,
                                           archive::MemberData& member_data) {
    // Compares addresses: the visitor gets the very member stored in the backup's list, already
    // appended when the call comes.
    Check(&backup.members.back() == &member, "the member is its backup's last so far");
    char buffer[700];
    std::uint64_t at = member.data_offset;
    // One to four reads of 1 to 700 bytes: the first member gets a single read of 1 byte, the
    // second reads of 98 and 99. Members are often left partly read, and the index must come out
    // right all the same.
    for (std::size_t turn = 0; turn <= visited % 4; ++turn) {
      const std::size_t got = member_data.Read(buffer, 1 + (visited * 97 + turn) % sizeof buffer);
      if (got == 0) break;
      // The bound is tested first because `substr` throws when its start lies beyond the end.
      Check(at + got <= tape.size() && tape.substr(at, got) == std::string_view(buffer, got),
            "member data is the tape's bytes");
      at += got;
    }
    ++visited;
  };
  Source whole(tape, SIZE_MAX);
  const archive::TapeIndex index = archive::IndexTape(whole, visit);
  CheckIndex(index, tape);
  // Chunks of 1 to 509 bytes, below the 512 of a block, so a whole block takes at least two reads.
  // An input of 1024 bytes is read in pieces of 7.
  Source pieces(tape, 1 + size % 509);
  const archive::TapeIndex again = archive::IndexTape(pieces);
  Check(again.end == index.end && again.damage == index.damage &&
            again.complete_end == index.complete_end &&
            again.backups.size() == index.backups.size(),
        "the same index however the reads are split");
  return 0;
}
