// flock rather than fcntl locks: those end when this process closes any descriptor of the file
// and are not shared with a child writing through the same open file.
#include "tape/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

bool Lock(int fd, int operation) {
  int result;
  while ((result = flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

}  // namespace

bool LockExclusive(int fd, bool wait) {
  return Lock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
}

bool LockShared(int fd) {
  return Lock(fd, LOCK_SH | LOCK_NB);
}

std::optional<long> LockHolder(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%ju", major(status.st_dev), minor(status.st_dev),
                static_cast<std::uintmax_t>(status.st_ino));
  // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; waiting locks have "->" after the number.
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, device;
    long pid = 0;
    if (!(fields >> number >> kind) || kind == "->") continue;
    if (fields >> advisory >> mode >> pid >> device && device == file && pid > 0) return pid;
  }
  return std::nullopt;
}

void RemoveAbandoned(const fs::path& folder, std::string_view prefix, Abandoned kind) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    struct stat before {};
    if (name.size() != prefix.size() + 6 || name.rfind(prefix, 0) != 0 ||
        lstat(entry.path().c_str(), &before) != 0 || before.st_uid != getuid() ||
        !(kind == Abandoned::kFile ? S_ISREG(before.st_mode) : S_ISDIR(before.st_mode)))
      continue;
    const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat locked {};
    // Still the entry looked at, and its owner gone: nobody can take it over while we hold it.
    if (LockExclusive(fd) && fstat(fd, &locked) == 0 && locked.st_ino == before.st_ino &&
        locked.st_dev == before.st_dev) {
      fs::remove_all(entry.path(), error);
    }
    close(fd);
  }
}

}  // namespace tapefront::tape
