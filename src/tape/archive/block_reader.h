// The source read through a buffer, counting the offset from the tape's start. After the source
// has once returned 0 it is not asked again: on a tape that is a file mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tape/archive/tape_index.h"

namespace tapefront::tape::archive {

class BlockReader {
 public:
  explicit BlockReader(ByteSource& source) : source_(source), buffer_(kBufferSize) {}

  // Fills up to `size` bytes; fewer only at the source's end.
  std::size_t Read(char* out, std::size_t size);
  // Passes over up to `size` bytes; fewer only at the source's end.
  std::uint64_t Skip(std::uint64_t size);
  std::uint64_t offset() const { return offset_; }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  // Makes bytes available; false at the end.
  bool Fill();

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  std::uint64_t offset_ = 0;
};

}  // namespace tapefront::tape::archive
