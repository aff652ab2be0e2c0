// The tape file's own calls. Each failure says what failed and leaves the cleaning up to the
// caller, who knows what the tape held before.
#include "tape/tape_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tape/failure.h"
#include "tape/lock.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

// Gives only the system's text for the error, so the callers add the path and the final period.
std::string Reason(int error) {
  return std::strerror(error);
}

// Inode numbers are unique only within one device, so both fields must match.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// Returns what one pread gave, which may be less than `size`; 0 means the end of the file. The
// offset moves only on success, so a call repeated after EINTR reads from the same place.
std::size_t FileSource::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = pread(fd_, buffer, size, static_cast<off_t>(offset_));
    if (count >= 0) {
      offset_ += static_cast<std::uint64_t>(count);
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) throw Failure{"Cannot read TAPE=" + path_ + ": " + Reason(errno) + "."};
  }
}

// FileSource keeps only a reference to `path`, so the string must outlive it; here the source is
// gone before the function returns.
archive::TapeIndex IndexFile(int fd, const std::string& path, std::uint64_t from) {
  FileSource source(fd, from, path);
  return archive::IndexTape(source);
}

std::string InUseMessage(const std::string& path, int fd) {
  const std::optional<long> holder = LockHolder(fd);
  return "The tape " + path + " is in use by another backup" +
         (holder ? " (process " + std::to_string(*holder) + ")" : std::string()) +
         ": wait until it has ended, then try again.";
}

TapeFile::TapeFile(const std::string& path, Use use) : path_(path) {
  // Opened, locked, and then checked to be still the file that TAPE names: a backup that starts
  // the tape over renames a new file into place.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (use == Use::kRead) {
      fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } else {
      // Tried without O_CREAT first, so that `created_` is set only when this run made the file.
      // O_APPEND sends each write to the current end of the file, also after CutBack moved that
      // end.
      fd_ = open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
      if (fd_ < 0 && errno == ENOENT) {
        fd_ = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created_ = fd_ >= 0;
        // Another process made the file between the two opens, so the next attempt opens that one.
        if (fd_ < 0 && errno == EEXIST) continue;
      }
    }
    if (fd_ < 0) {
      throw Failure{"Cannot " + std::string(use == Use::kRead ? "read" : "write") +
                    " TAPE=" + path + ": " + Reason(errno) +
                    (errno == EACCES || errno == EROFS
                         ? (created_ || !fs::exists(path)
                                ? ": the folder cannot be written; set TAPE to a file in a "
                                  "folder you can write."
                                : ": set TAPE to a file you can use.")
                         : ".")};
    }
    // A reader goes on without the lock and only notes that it could not get it; a writer gives
    // up.
    if (use == Use::kRead) {
      being_written_ = !LockShared(fd_);
    } else if (!LockExclusive(fd_)) {
      // The holder is looked up through the descriptor, so the message is built before the close.
      // The close is done here because the destructor does not run when a constructor throws.
      const std::string message = InUseMessage(path, fd_);
      close(fd_);
      fd_ = -1;
      throw Failure{message};
    }
    struct stat opened {
    }, named{};
    // Checked only after locking: if the path was renamed over in the meantime, the lock is on a
    // file that TAPE no longer names. A mismatch or a failed stat starts the next attempt.
    if (fstat(fd_, &opened) == 0 && stat(path.c_str(), &named) == 0 && SameFile(opened, named))
      return;
    close(fd_);
    fd_ = -1;
    created_ = false;
  }
  throw Failure{"TAPE=" + path + " keeps being replaced by another program: try again."};
}

TapeFile::~TapeFile() {
  if (fd_ < 0) return;
  // A first backup that failed leaves no empty file behind.
  struct stat status {};
  if (created_ && fstat(fd_, &status) == 0 && status.st_size == 0 && status.st_nlink > 0) {
    unlink(path_.c_str());
    // SyncFolder can throw, and an exception leaving the destructor would end the program.
    try {
      SyncFolder(path_);
    } catch (const Failure&) {  // the file is gone either way
    }
  }
  close(fd_);
}

std::uint64_t TapeFile::Size() const {
  struct stat status {};
  if (fstat(fd_, &status) != 0)
    throw Failure{"Cannot read TAPE=" + path_ + ": " + Reason(errno) + "."};
  return static_cast<std::uint64_t>(status.st_size);
}

void TapeFile::Sync() const {
  if (fsync(fd_) != 0)
    throw Failure{"Cannot sync TAPE=" + path_ + " to disk: " + Reason(errno) + "."};
}

// Its failures are fragments without the path or a final period, to be set into the caller's
// sentence: RepairTapeFile makes "Repairing TAPE=... failed: cutting it back failed: ..." of one.
void TapeFile::CutBack(std::uint64_t length) const {
  int result;
  while ((result = ftruncate(fd_, static_cast<off_t>(length))) != 0 && errno == EINTR) {
  }
  if (result != 0) throw Failure{"cutting it back failed: " + Reason(errno)};
  if (fsync(fd_) != 0) throw Failure{"syncing it after the cut failed: " + Reason(errno)};
}

void SyncFolder(const std::string& target) {
  // Made absolute first, as a bare name such as "tape.tar" has an empty parent path, which cannot
  // be opened.
  const fs::path folder = fs::absolute(target).parent_path();
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = fd >= 0 && fsync(fd) == 0;
  // Kept before close, which may change errno.
  const int error = errno;
  if (fd >= 0) close(fd);
  if (!synced)
    throw Failure{"Cannot sync the folder " + folder.string() + " to disk: " + Reason(error) + "."};
}

}  // namespace tapefront::tape
