#include "tape/archive/tar_block.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tapefront::tape::archive {
namespace {

bool IsTerminator(char c) {
  return c == '\0' || c == ' ';
}

// Octal digits after optional blanks, ended by NUL, blank or the field's end; empty is 0.
std::optional<std::uint64_t> Octal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::uint64_t value = 0;
  for (; i < text.size() && !IsTerminator(text[i]); ++i) {
    const char c = text[i];
    if (c < '0' || c > '7') return std::nullopt;
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 3)) return std::nullopt;
    value = (value << 3) | static_cast<std::uint64_t>(c - '0');
  }
  // After the terminator only terminators may follow.
  if (!std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), IsTerminator)) {
    return std::nullopt;
  }
  return value;
}

// GNU base-256: the first byte's top bit marks it; the rest is a big-endian two's complement
// number whose sign is the first byte's next bit.
std::optional<std::int64_t> Base256(std::string_view text) {
  const auto first = static_cast<unsigned char>(text[0]);
  const bool negative = (first & 0x40) != 0;
  const std::uint64_t sign_byte = negative ? 0xff : 0x00;
  std::uint64_t value = negative ? ~std::uint64_t{0} : 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (i == 0) byte = static_cast<unsigned char>(negative ? byte | 0x80 : byte & 0x7f);
    if ((value >> 56) != sign_byte) return std::nullopt;  // more than 64 bits
    value = (value << 8) | byte;
  }
  const auto result = static_cast<std::int64_t>(value);
  if ((result < 0) != negative) return std::nullopt;
  return result;
}

bool IsBase256(std::string_view text) {
  return (static_cast<unsigned char>(text[0]) & 0x80) != 0;
}

// Every byte of the block summed as `Byte`, with the checksum field counted as blanks.
template <typename Byte>
std::int64_t SumWithBlankChecksum(const char* block) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    const bool in_field =
        i >= field::kChecksum.offset && i < field::kChecksum.offset + field::kChecksum.length;
    sum += in_field ? ' ' : static_cast<Byte>(block[i]);
  }
  return sum;
}

}  // namespace

std::string Block::Text(Field f) const {
  const std::string_view raw = Raw(f);
  return std::string(raw.substr(0, raw.find('\0')));
}

std::optional<std::uint64_t> Block::Unsigned(Field f) const {
  const std::string_view raw = Raw(f);
  if (!IsBase256(raw)) return Octal(raw);
  const auto value = Base256(raw);
  if (!value || *value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

std::optional<std::int64_t> Block::Signed(Field f) const {
  const std::string_view raw = Raw(f);
  if (IsBase256(raw)) return Base256(raw);
  const auto value = Octal(raw);
  if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(*value);
}

bool Block::IsZero() const {
  return std::all_of(data_, data_ + kBlockSize, [](char c) { return c == '\0'; });
}

std::uint32_t ComputeChecksum(const char* block) {
  return static_cast<std::uint32_t>(SumWithBlankChecksum<unsigned char>(block));
}

bool Block::HasValidChecksum() const {
  const auto stored = Unsigned(field::kChecksum);
  if (!stored || IsBase256(Raw(field::kChecksum))) return false;
  const auto value = static_cast<std::int64_t>(*stored);
  return value == SumWithBlankChecksum<unsigned char>(data_) ||
         value == SumWithBlankChecksum<signed char>(data_);
}

void PutField(char* block, Field f, std::string_view bytes) {
  const std::size_t size = std::min(bytes.size(), f.length);
  std::memcpy(block + f.offset, bytes.data(), size);
  std::memset(block + f.offset + size, 0, f.length - size);
}

bool FitsOctal(std::uint64_t value, Field f) {
  return (value >> (3 * (f.length - 1))) == 0;
}

void PutOctal(char* block, Field f, std::uint64_t value) {
  std::string digits(f.length - 1, '0');
  for (std::size_t i = digits.size(); i-- > 0; value >>= 3) {
    digits[i] = static_cast<char>('0' + (value & 7));
  }
  PutField(block, f, digits);
}

void PutChecksum(char* block) {
  // Six digits, a NUL and a blank, as GNU tar writes it.
  PutOctal(block, {field::kChecksum.offset, 7}, ComputeChecksum(block));
  block[field::kChecksum.offset + 7] = ' ';
}

}  // namespace tapefront::tape::archive
