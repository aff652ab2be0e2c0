// Tar archives built block by block for the reader's tests, and byte sources over them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "tape/archive/pax_records.h"
#include "tape/archive/tape_index.h"
#include "tape/archive/tar_block.h"

namespace tapefront::tape::archive::testing {

// Hands out `text` at most `chunk` bytes per read, as a pipe or tape may.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string text, std::size_t chunk = SIZE_MAX)
      : text_(std::move(text)), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t part = std::min({size, chunk_, text_.size() - position_});
    std::memcpy(buffer, text_.data() + position_, part);
    position_ += part;
    return part;
  }

 private:
  std::string text_;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

inline TapeIndex Index(const std::string& tape, const MemberVisitor& visit = {}) {
  StringSource source(tape);
  return IndexTape(source, visit);
}

// A visitor that reads every member's data, `chunk` bytes at a time, into `data` by name.
inline MemberVisitor CollectData(std::map<std::string, std::string>& data, std::size_t chunk) {
  return [&data, chunk](std::size_t, const Backup&, const Member& member, MemberData& read) {
    std::string buffer(chunk, '\0');
    for (std::size_t got; (got = read.Read(buffer.data(), chunk)) > 0;) {
      data[member.name].append(buffer, 0, got);
    }
  };
}

inline std::string Zeros(std::size_t size) {
  return std::string(size, '\0');
}

// `data` and the zeros that fill its last block.
inline std::string Padded(std::string data) {
  data.resize((data.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
  return data;
}

// The archive's end: two zero blocks, then zeros up to tar's 10240-byte record.
inline std::string EndOfArchive(std::size_t archive_size) {
  const std::size_t with_end = archive_size + 2 * kBlockSize;
  return Zeros(2 * kBlockSize + (10240 - with_end % 10240) % 10240);
}

inline std::string Octal(std::uint64_t value, std::size_t length) {
  std::string field(length, '\0');
  PutOctal(field.data(), {0, length}, value);
  return field;
}

// A block with `bytes` written into field `f`, its checksum made right again.
inline std::string WithField(std::string block, Field f, std::string_view bytes) {
  PutField(block.data(), f, bytes);
  PutChecksum(block.data());
  return block;
}

// A POSIX ustar header block.
inline std::string Header(std::string_view name, char type, std::uint64_t size,
                          std::int64_t mtime = 1'600'000'000) {
  std::string block = Zeros(kBlockSize);
  block = WithField(block, field::kMode, Octal(0644, 8));
  block = WithField(block, field::kUid, Octal(0, 8));
  block = WithField(block, field::kGid, Octal(0, 8));
  block = WithField(block, field::kSize, Octal(size, 12));
  block = WithField(block, field::kMtime, Octal(static_cast<std::uint64_t>(mtime), 12));
  block = WithField(block, field::kType, std::string(1, type));
  block = WithField(block, field::kMagic, kPosixMagic);
  return WithField(block, field::kName, name);
}

// A regular file's header and data.
inline std::string File(std::string_view name, const std::string& data) {
  return Header(name, '0', data.size()) + Padded(data);
}

// An extended header of `type` ('x', 'g', 'L' or 'K') with `data` as it is stored.
inline std::string Extension(char type, const std::string& data) {
  return Header("././@Extension", type, data.size()) + Padded(data);
}

}  // namespace tapefront::tape::archive::testing
