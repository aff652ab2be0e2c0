// A tape that is a regular file: opened and locked for the whole run, read through the shared tar
// reader, every call on it checked.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tape/archive/tape_index.h"

namespace tapefront::tape {

// The file from `offset` on, read with pread so that the descriptor's position is left alone.
class FileSource : public archive::ByteSource {
 public:
  FileSource(int fd, std::uint64_t offset, const std::string& path)
      : fd_(fd), offset_(offset), path_(path) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  int fd_;
  std::uint64_t offset_;
  const std::string& path_;
};

archive::TapeIndex IndexFile(int fd, const std::string& path, std::uint64_t from = 0);

// The tape file, open and locked. For writing it is created when missing, and removed again at
// the end if the run leaves it empty; a second writer fails at once with who holds it.
class TapeFile {
 public:
  enum class Use { kWrite, kRead };
  TapeFile(const std::string& path, Use use);
  ~TapeFile();
  TapeFile(const TapeFile&) = delete;
  TapeFile& operator=(const TapeFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool created() const { return created_; }  // by this run, for writing
  // For reading: whether a backup is being written to it meanwhile.
  bool being_written() const { return being_written_; }
  std::uint64_t Size() const;  // throws
  void Sync() const;           // throws
  // Cuts the file back to `length`; throws with what failed.
  void CutBack(std::uint64_t length) const;

 private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool being_written_ = false;
};

// The message for a tape another run holds.
std::string InUseMessage(const std::string& path, int fd);

// Makes `target`'s folder keep what was written or renamed in it over a power loss.
void SyncFolder(const std::string& target);

}  // namespace tapefront::tape
