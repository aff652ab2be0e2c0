#include "tape/archive/tape_index.h"

#include <algorithm>
#include <array>
#include <utility>

#include "tape/archive/block_reader.h"
#include "tape/archive/pax_records.h"
#include "tape/archive/tar_block.h"

namespace tapefront::tape::archive {
namespace {

// Long names and extended headers above this, for one member or for one archive's global
// records, are hostile, not names: memory stays within the input's size and this per member.
constexpr std::uint64_t kMaxExtensionSize = 1024 * 1024;

std::uint64_t Padding(std::uint64_t size) {
  return (kBlockSize - size % kBlockSize) % kBlockSize;
}

std::string WithoutTrailingSlashes(std::string name) {
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

// Names are C strings to every tool that later opens them: a NUL ends one here too.
std::string UpToNul(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

MemberType TypeOf(char type, const std::string& name) {
  switch (type) {
    case '\0':
    case '0':  // an old writer's folder is a file whose name ends in '/'
      return !name.empty() && name.back() == '/' ? MemberType::kFolder : MemberType::kFile;
    case '7': return MemberType::kFile;
    case '5':
    case 'D': return MemberType::kFolder;
    case '1': return MemberType::kHardLink;
    case '2': return MemberType::kSymlink;
    default: return MemberType::kOther;
  }
}

// What headers of types x, L and K said about the member that follows them.
struct Pending {
  std::optional<std::uint64_t> header_offset;
  std::map<std::string, std::string> records;
  std::optional<std::string> long_name;
  std::optional<std::string> long_link;
  std::uint64_t bytes = 0;  // of all these headers' data
};

// Stops the walk of one archive; the message goes into the index's damage.
struct Damage {
  std::string message;
};

// The data of the member being visited, limited to its size.
class DataReader : public MemberData {
 public:
  DataReader(BlockReader& reader, std::uint64_t size) : reader_(reader), left_(size) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
    const std::size_t got = reader_.Read(buffer, wanted);
    left_ -= got;
    if (got < wanted) cut_off_ = true;
    return got;
  }
  std::uint64_t left() const { return left_; }
  bool cut_off() const { return cut_off_; }

 private:
  BlockReader& reader_;
  std::uint64_t left_;
  bool cut_off_ = false;
};

enum class Got { kHeader, kZero, kPartial, kEnd, kGarbage };

class Walker {
 public:
  Walker(ByteSource& source, const MemberVisitor& visit) : reader_(source), visit_(visit) {}

  TapeIndex Run() {
    Got got = ReadBlock();
    if (got == Got::kEnd) return std::move(index_);
    if (got == Got::kPartial || got == Got::kGarbage) {
      index_.end = TapeEnd::kNotAnArchive;
      index_.damage = "not a tar archive";
      return std::move(index_);
    }
    for (;;) {
      Backup backup;
      backup.start = reader_.offset() - kBlockSize;
      try {
        ReadArchive(backup);
      } catch (const Damage& damage) {
        index_.end = TapeEnd::kDamaged;
        index_.damage = damage.message;
        backup.end = reader_.offset();
        index_.damaged = std::move(backup);
        return std::move(index_);
      }
      do {
        backup.end = reader_.offset();
        got = ReadBlock();
      } while (got == Got::kZero);  // the record's padding
      index_.complete_end = backup.end;
      index_.backups.push_back(std::move(backup));
      if (got == Got::kEnd) return std::move(index_);
      if (got == Got::kPartial) {
        index_.damaged.emplace();
        index_.damaged->start = index_.complete_end;
        index_.damaged->end = reader_.offset();
      }
      if (got != Got::kHeader) {
        index_.end = TapeEnd::kDamaged;
        index_.damage = got == Got::kPartial ? "cut off at the start of an archive"
                                             : "garbage after the last complete archive";
        return std::move(index_);
      }
    }
  }

 private:
  Got ReadBlock() {
    const std::size_t got = reader_.Read(block_.data(), block_.size());
    if (got == 0) return Got::kEnd;
    if (got < kBlockSize) return Got::kPartial;
    const Block block(block_.data());
    if (block.IsZero()) return Got::kZero;
    return block.HasValidChecksum() ? Got::kHeader : Got::kGarbage;
  }

  // Where the walk stands, for the damage's message.
  std::string Where(const Backup& backup) const {
    return backup.members.empty() ? "at the start of an archive"
                                  : "after " + backup.members.back().name;
  }

  // Reads the archive whose first block is in block_, up to and with its two zero blocks.
  void ReadArchive(Backup& backup) {
    Pending pending;
    std::uint64_t global_bytes = 0;
    for (;;) {
      const Block block(block_.data());
      const std::uint64_t header_offset = reader_.offset() - kBlockSize;
      if (block.IsZero()) {
        const Got next = ReadBlock();
        if (next == Got::kZero) return;
        if (next == Got::kEnd || next == Got::kPartial) {
          throw Damage{"cut off inside the end of the archive " + Where(backup)};
        }
        throw Damage{"a lone zero block " + Where(backup)};
      }
      const char type = block.Type();
      if (type == 'x' || type == 'g' || type == 'L' || type == 'K') {
        if (!pending.header_offset && type != 'g') pending.header_offset = header_offset;
        ReadExtension(block, backup, pending, type == 'g' ? global_bytes : pending.bytes);
      } else if (type == 'V') {
        if (!backup.label) {
          backup.label = block.Text(field::kName);
          backup.date = Number(block.Signed(field::kMtime), backup);
        }
        const std::uint64_t size = Number(block.Unsigned(field::kSize), backup);
        SkipData(size, size, "the volume label");
        pending = {};
      } else {
        ReadMember(block, header_offset, backup, pending);
        pending = {};
      }
      const Got next = ReadBlock();
      if (next == Got::kEnd || next == Got::kPartial) {
        const auto name = PendingName(pending);
        throw Damage{"cut off " + (name ? "inside " + *name : Where(backup))};
      }
      if (next == Got::kGarbage) throw Damage{"a damaged header " + Where(backup)};
    }
  }

  static std::optional<std::string> PendingName(const Pending& pending) {
    const auto path = pending.records.find("path");
    if (path != pending.records.end()) return UpToNul(path->second);
    return pending.long_name;
  }

  // A field's value, or the damage of a header that does not hold one.
  template <typename T>
  T Valid(const std::optional<T>& value, const Backup& backup,
          const char* what = "a damaged header ") const {
    if (!value) throw Damage{what + Where(backup)};
    return *value;
  }
  template <typename T>
  T Number(const std::optional<T>& value, const Backup& backup) const {
    return Valid(value, backup);
  }
  template <typename T>
  T Record(const std::optional<T>& value, const Backup& backup) const {
    return Valid(value, backup, "a damaged extended header ");
  }

  // The data of an x, g, L or K header, which describes the member after it or the archive.
  // `total` counts the bytes of the headers that add up with this one.
  void ReadExtension(const Block& block, Backup& backup, Pending& pending, std::uint64_t& total) {
    const std::uint64_t size = Number(block.Unsigned(field::kSize), backup);
    if (size > kMaxExtensionSize - total) {
      throw Damage{"an oversized extended header " + Where(backup)};
    }
    total += size;
    const auto cut_off = [&] {
      return Damage{"cut off inside an extended header " + Where(backup)};
    };
    // Grown as the bytes come, so that a size the input does not hold costs nothing.
    std::string data;
    while (data.size() < size) {
      const std::size_t had = data.size();
      data.resize(had + std::min<std::size_t>(size - had, 64 * 1024));
      if (reader_.Read(data.data() + had, data.size() - had) < data.size() - had) throw cut_off();
    }
    if (reader_.Skip(Padding(size)) < Padding(size)) throw cut_off();
    const char type = block.Type();
    if (type == 'L') {
      pending.long_name = UpToNul(data);
      return;
    }
    if (type == 'K') {
      pending.long_link = UpToNul(data);
      return;
    }
    const auto records = ParsePaxRecords(data);
    if (!records) throw Damage{"a damaged extended header " + Where(backup)};
    auto& into = type == 'g' ? backup.global_records : pending.records;
    for (const auto& [key, value] : *records) into[key] = value;
    if (type == 'g' && !backup.label) {
      const auto label = backup.global_records.find("GNU.volume.label");
      if (label != backup.global_records.end()) {
        backup.label = label->second;
        backup.date = Number(block.Signed(field::kMtime), backup);
      }
    }
  }

  // Records override the header's fields; an empty value leaves the header's field.
  void ApplyRecords(const std::map<std::string, std::string>& records, Member& member,
                    const Backup& backup) const {
    for (const auto& [key, value] : records) {
      if (value.empty()) continue;
      if (key == "path") {
        member.name = UpToNul(value);
      } else if (key == "linkpath") {
        member.link = UpToNul(value);
      } else if (key == "size") {
        member.size = Record(ParsePaxSize(value), backup);
      } else if (key == "mtime") {
        const PaxTime time = Record(ParsePaxTime(value), backup);
        member.mtime = time.seconds;
        member.mtime_nanoseconds = time.nanoseconds;
      }
    }
  }

  std::string NameOf(const Block& block, const Pending& pending) const {
    if (pending.long_name) return *pending.long_name;
    const std::string name = block.Text(field::kName);
    const std::string prefix = block.IsPosix() ? block.Text(field::kPrefix) : std::string();
    return prefix.empty() ? name : prefix + "/" + name;
  }

  void ReadMember(const Block& block, std::uint64_t header_offset, Backup& backup,
                  Pending& pending) {
    Member member;
    member.header_offset = pending.header_offset.value_or(header_offset);
    member.name = NameOf(block, pending);
    member.type = TypeOf(block.Type(), member.name);
    member.link = pending.long_link.value_or(block.Text(field::kLinkName));
    member.size = Number(block.Unsigned(field::kSize), backup);
    member.mtime = Number(block.Signed(field::kMtime), backup);
    member.mode = static_cast<std::uint32_t>(Number(block.Unsigned(field::kMode), backup) & 07777);
    ApplyRecords(backup.global_records, member, backup);
    ApplyRecords(pending.records, member, backup);
    member.records = std::move(pending.records);
    member.name = WithoutTrailingSlashes(std::move(member.name));
    // GNU tar, which writes the tapes, stores no data after these whatever their size says.
    if (block.Type() == '1' || block.Type() == '5') member.size = 0;
    if (block.Type() == 'S') SkipSparseMap(block, member);
    member.data_offset = reader_.offset();

    if (backup.members.empty() && !backup.label) backup.date = member.mtime;
    if (member.type == MemberType::kFile) {
      ++backup.files;
      backup.bytes += member.size;
    }
    backup.members.push_back(std::move(member));
    const Member& stored = backup.members.back();
    DataReader data(reader_, stored.size);
    if (visit_) visit_(index_.backups.size(), backup, stored, data);
    if (data.cut_off()) throw Damage{"cut off inside " + stored.name};
    SkipData(data.left(), stored.size, stored.name);
  }

  // A GNU sparse member's map may go on in blocks of its own before the data.
  void SkipSparseMap(const Block& block, const Member& member) {
    bool extended = block.Raw(field::kGnuSparseExtended)[0] != '\0';
    while (extended) {
      if (reader_.Read(block_.data(), block_.size()) < kBlockSize) {
        throw Damage{"cut off inside " + member.name};
      }
      extended = Block(block_.data()).Raw(field::kSparseBlockExtended)[0] != '\0';
    }
  }

  // Passes over `left` bytes of data and the padding after all `size` bytes.
  void SkipData(std::uint64_t left, std::uint64_t size, const std::string& what) {
    const std::uint64_t skip = left + Padding(size);
    if (reader_.Skip(skip) < skip) throw Damage{"cut off inside " + what};
  }

  BlockReader reader_;
  const MemberVisitor& visit_;
  TapeIndex index_;
  std::array<char, kBlockSize> block_{};
};

}  // namespace

TapeIndex IndexTape(ByteSource& source, const MemberVisitor& visit) {
  return Walker(source, visit).Run();
}

}  // namespace tapefront::tape::archive
