// One 512-byte tar header block: its fields, its checksum and the two ways numbers are stored
// (octal digits, or GNU base-256 when the digits do not fit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tapefront::tape::archive {

inline constexpr std::size_t kBlockSize = 512;

// Where each field of a header block lies: offset and length.
struct Field {
  std::size_t offset;
  std::size_t length;
};
namespace field {
inline constexpr Field kName{0, 100};
inline constexpr Field kMode{100, 8};
inline constexpr Field kUid{108, 8};
inline constexpr Field kGid{116, 8};
inline constexpr Field kSize{124, 12};
inline constexpr Field kMtime{136, 12};
inline constexpr Field kChecksum{148, 8};
inline constexpr Field kType{156, 1};
inline constexpr Field kLinkName{157, 100};
inline constexpr Field kMagic{257, 8};  // "ustar\0" "00" (POSIX) or "ustar  \0" (GNU)
inline constexpr Field kUserName{265, 32};
inline constexpr Field kGroupName{297, 32};
inline constexpr Field kDeviceMajor{329, 8};
inline constexpr Field kDeviceMinor{337, 8};
inline constexpr Field kPrefix{345, 155};  // POSIX only; GNU keeps other fields there
inline constexpr Field kGnuSparseExtended{482, 1};
inline constexpr Field kSparseBlockExtended{504, 1};  // in the blocks that continue a sparse map
}  // namespace field

inline constexpr std::string_view kPosixMagic{
    "ustar\0"
    "00",
    8};
inline constexpr std::string_view kGnuMagic{"ustar  \0", 8};

// A block's bytes; `data` holds kBlockSize bytes.
class Block {
 public:
  explicit Block(const char* data) : data_(data) {}

  std::string_view Raw(Field f) const { return {data_ + f.offset, f.length}; }
  // A text field up to its first NUL.
  std::string Text(Field f) const;
  // An unsigned number (octal or positive base-256); nothing when the field is not a number.
  std::optional<std::uint64_t> Unsigned(Field f) const;
  // A signed number (octal or base-256, which may be negative).
  std::optional<std::int64_t> Signed(Field f) const;
  char Type() const { return data_[field::kType.offset]; }
  bool IsPosix() const { return Raw(field::kMagic) == kPosixMagic; }
  bool IsZero() const;
  // The stored checksum matches the block's bytes (summed unsigned, or signed as old writers did).
  bool HasValidChecksum() const;

 private:
  const char* data_;
};

// The checksum of a block as writers store it: every byte summed, the checksum field as blanks.
std::uint32_t ComputeChecksum(const char* block);

// Writing a header block: `bytes` into field `f` (cut to it, the rest NUL); a number as octal
// digits and a NUL, when it fits; and the checksum, once every other field is in place.
void PutField(char* block, Field f, std::string_view bytes);
bool FitsOctal(std::uint64_t value, Field f);
void PutOctal(char* block, Field f, std::uint64_t value);
void PutChecksum(char* block);

}  // namespace tapefront::tape::archive
