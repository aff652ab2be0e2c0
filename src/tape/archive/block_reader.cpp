/*
 * Serves reads and skips from one buffer, refilled once its bytes are used up, and advances the
 * offset by what was really delivered or passed over, not by what was asked for.
 */
#include "tape/archive/block_reader.h"

#include <algorithm>
#include <cstring>

namespace tapefront::tape::archive {

bool BlockReader::Fill() {
  if (begin_ < end_) return true;
  if (ended_) return false;
  begin_ = 0;
  // The clamp keeps `end_` within the buffer whatever count the source returns.
  end_ = std::min(source_.Read(buffer_.data(), buffer_.size()), buffer_.size());
  if (end_ == 0) ended_ = true;
  return !ended_;
}

std::size_t BlockReader::Read(char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size && Fill()) {
    const std::size_t part = std::min(size - done, end_ - begin_);
    std::memcpy(out + done, buffer_.data() + begin_, part);
    begin_ += part;
    done += part;
  }
  offset_ += done;
  return done;
}

std::uint64_t BlockReader::Skip(std::uint64_t size) {
  std::uint64_t done = 0;
  while (done < size && Fill()) {
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, end_ - begin_));
    begin_ += part;
    done += part;
  }
  offset_ += done;
  return done;
}

}  // namespace tapefront::tape::archive
