// The archive writer for platforms without GNU tar: one archive in the POSIX pax format that
// GNU tar writes with --format=posix --label, so that GNU tar, bsdtar and IndexTape read it.
// Portable and pure: the caller supplies files and sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tapefront::tape::archive {

// Where the archive goes. Write takes all `size` bytes or throws the caller's own failure.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const char* data, std::size_t size) = 0;
};

struct ArchiveEntry {
  std::string name;  // relative, '/' between folders, no trailing '/'
  bool folder = false;
  std::uint64_t size = 0;  // a file's, in bytes
  std::int64_t mtime = 0;  // seconds since 1970 UTC
  std::uint32_t mtime_nanoseconds = 0;
  std::uint32_t mode = 0644;  // permission bits
};

// The bytes of each file, asked for entry by entry in the order they are written.
class FileSource {
 public:
  virtual ~FileSource() = default;
  // Fills up to `size` bytes of the file's data, going on where the last call for it stopped;
  // 0 at its end.
  virtual std::size_t Read(const ArchiveEntry& entry, char* buffer, std::size_t size) = 0;
};

struct ArchiveLabel {
  std::string text;       // any length, any bytes
  std::int64_t time = 0;  // the date of the backup
  // More records of the global header, after the label, keys in order, values as they stand.
  std::map<std::string, std::string> records;
};

// A file that held fewer bytes than its entry said: the archive so far is incomplete.
class FileShrank : public std::runtime_error {
 public:
  explicit FileShrank(const std::string& name)
      : std::runtime_error(name + " shrank as it was read") {}
};

inline constexpr std::size_t kRecordSize = 10240;

// Writes the entries in the order given, then the archive's end. The sink gets whole records of
// kRecordSize bytes, as GNU tar writes them (a tape device makes each write one tape block).
// Returns the bytes written. A name that is absolute, empty, or holds "." or ".." parts or a NUL
// is refused with std::invalid_argument before anything of its entry is written.
std::uint64_t WriteArchive(ByteSink& sink, const std::optional<ArchiveLabel>& label,
                           const std::vector<ArchiveEntry>& entries, FileSource& files);

}  // namespace tapefront::tape::archive
