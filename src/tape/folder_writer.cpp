// The *at calls keep every step relative to a folder already opened and checked.
#include "tape/folder_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "tape/display_text.h"
#include "tape/failure.h"

namespace tapefront::tape {
namespace {

using archive::MemberType;

// Restores the entries of a backup below one root folder, so that a file appears under its own
// name only when it is complete. FolderWriter holds the root open, and OpenFolder walks down from
// it one part at a time, making what is missing and following no symbolic link. Write fills a
// temporary name in the target folder, dates it and renames it. Folders are only made and
// remembered there; Finish dates them and belongs after the last Write, because putting a file
// into a folder changes the folder's date.
class Descriptor {
 public:
  // Takes over the descriptor and closes it at the end of the scope; a negative one is accepted
  // and left alone.
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same number twice, by then perhaps another file's.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The error number is a parameter because cleaning up before the call can change errno.
[[noreturn]] void Fail(const std::string& name, const std::string& what, int error) {
  throw Failure{"Restoring " + DosPath(VisibleText(name)) + " failed (" + what + ": " +
                std::strerror(error) + "); the files restored before it stay."};
}

std::string BaseName(const std::string& name) {
  // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole name is returned.
  return name.substr(name.rfind('/') + 1);
}

// The name is random, not reserved: it may be taken already, which Write notices when creating it
// and answers with another one.
std::string TemporaryName() {
  static std::mt19937 random{std::random_device{}()};
  char name[32];
  std::snprintf(name, sizeof name, ".tapefront-%08x", static_cast<unsigned>(random()));
  return name;
}

timespec MemberTime(const archive::Member& member) {
  return {static_cast<time_t>(member.mtime), static_cast<long>(member.mtime_nanoseconds)};
}

void CopyData(int fd, archive::MemberData& data, const PlannedEntry& entry,
              const std::function<void(std::uint64_t)>& on_bytes) {
  char buffer[64 * 1024];
  std::uint64_t written = 0;
  for (std::size_t count; (count = data.Read(buffer, sizeof buffer)) > 0;) {
    // write may take fewer bytes than offered, so the rest is offered again from `at`.
    for (std::size_t at = 0; at < count;) {
      const ssize_t done = write(fd, buffer + at, count - at);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) Fail(entry.name, "writing", errno);
      at += static_cast<std::size_t>(done);
    }
    written += count;
    // Reports the running total of this entry, not the size of the last piece.
    if (on_bytes) on_bytes(written);
  }
  // Data that ends early is known only here, after the bytes are on disk; the exception makes
  // Write remove the temporary file.
  if (written != entry.member.size) {
    throw Failure{"Restoring " + DosPath(VisibleText(entry.name)) +
                  " failed: the tape holds only " + std::to_string(written) + " of its " +
                  std::to_string(entry.member.size) + " bytes; the files restored before it stay."};
  }
}

// Renames the finished file to its name; without `overwrite` only while the name is free.
int PutInPlace(int folder, const std::string& temporary, const std::string& name, bool overwrite) {
  const int renamed =
      renameat2(folder, temporary.c_str(), folder, name.c_str(), overwrite ? 0 : RENAME_NOREPLACE);
  // Only EINVAL without `overwrite` goes on to the fallback; other results return with errno as
  // renameat2 left it.
  if (renamed == 0 || errno != EINVAL || overwrite) return renamed;
  // A file system without RENAME_NOREPLACE: looked at first, which leaves a short race only.
  struct stat status {};
  if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    // Set by hand so that the caller sees the same error as from RENAME_NOREPLACE.
    errno = EEXIST;
    return -1;
  }
  return renameat(folder, temporary.c_str(), folder, name.c_str());
}

}  // namespace

const bool kFoldersTakeDosNamesOnly = false;

// The last part of the name is not followed: a symbolic link is reported as kOther, even when it
// points to a folder or to nothing.
Existing LookInFolder(const std::filesystem::path& root, const std::string& name) {
  struct stat status {};
  if (fstatat(AT_FDCWD, (root / name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return Existing::kNothing;
  if (S_ISDIR(status.st_mode)) return Existing::kFolder;
  return S_ISREG(status.st_mode) ? Existing::kFile : Existing::kOther;
}

FolderWriter::FolderWriter(const std::filesystem::path& root, bool overwrite)
    : root_path_(root), overwrite_(overwrite) {
  // O_DIRECTORY makes a root that is no folder fail here. When the constructor throws, the
  // destructor does not run, and there is no descriptor to close.
  root_ = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_ < 0) {
    throw Failure{"Cannot restore into " + root.string() + ": " + std::strerror(errno) + "."};
  }
}

FolderWriter::~FolderWriter() {
  close(root_);
}

// Returns a descriptor the caller must close. For "A/B" it opens "A" below the root, then "B"
// below "A", closing each one as it moves on.
int FolderWriter::OpenFolder(const std::string& folder) {
  // A duplicate, so that an empty `folder` also gives something the caller can close without
  // losing root_.
  int fd = fcntl(root_, F_DUPFD_CLOEXEC, 0);
  std::string walked;
  std::size_t at = 0;
  while (fd >= 0 && at < folder.size()) {
    // The last part has no slash after it; npos is brought down to the length, and `at` then
    // passes the end and stops the loop.
    const std::size_t slash = std::min(folder.find('/', at), folder.size());
    const std::string part = folder.substr(at, slash - at);
    walked += (walked.empty() ? "" : "/") + part;
    at = slash + 1;
    // EEXIST is the usual case of a folder already there. It also comes when a file or link has
    // the name, which the openat below refuses through O_DIRECTORY and O_NOFOLLOW.
    if (mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
      const int error = errno;
      close(fd);
      Fail(walked, "making the folder", error);
    }
    const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Kept before close, which may change errno.
    const int error = errno;
    close(fd);
    if (next < 0) Fail(walked, "opening the folder", error);
    fd = next;
  }
  return fd;
}

void FolderWriter::Write(const PlannedEntry& entry, archive::MemberData& data,
                         const std::function<void(std::uint64_t)>& on_bytes) {
  if (entry.member.type == MemberType::kFolder) {
    Descriptor folder(OpenFolder(entry.name));
    folders_.emplace_back(entry.name, entry.member);
    return;
  }
  Descriptor folder(OpenFolder(FolderOf(entry.name)));
  const std::string base = BaseName(entry.name);
  std::string temporary;
  int made = -1;
  // Goes round again only when the temporary name was taken; other errors end in Fail at the foot
  // of the loop.
  for (int attempt = 0; attempt < 100 && made != 0; ++attempt) {
    temporary = TemporaryName();
    switch (entry.member.type) {
      case MemberType::kFile: {
        // O_EXCL refuses a name that exists. Of the mode only the permission bits count, with
        // reading by the owner added: 0222 becomes 0622, less the umask.
        const int fd = openat(folder.get(), temporary.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              static_cast<mode_t>((entry.member.mode & 0777) | 0400));
        if (fd < 0) {
          made = -1;
          // Leaves the switch, not the loop; errno from openat is still to be looked at below.
          break;
        }
        const Descriptor file(fd);
        try {
          CopyData(fd, data, entry, on_bytes);
        } catch (...) {
          unlinkat(folder.get(), temporary.c_str(), 0);
          throw;
        }
        const timespec times[2] = {MemberTime(entry.member), MemberTime(entry.member)};
        // Dated after the last write, which would otherwise set the time to now.
        futimens(fd, times);
        made = 0;
        break;
      }
      case MemberType::kSymlink:
        made = symlinkat(entry.link.c_str(), folder.get(), temporary.c_str());
        break;
      case MemberType::kHardLink: {
        // The link's source is found from the root like any other name, and must have been
        // restored before this entry or linkat fails.
        const Descriptor source(OpenFolder(FolderOf(entry.link)));
        made =
            linkat(source.get(), BaseName(entry.link).c_str(), folder.get(), temporary.c_str(), 0);
        break;
      }
      default: return;  // refused by the plan
    }
    if (made != 0 && errno != EEXIST) Fail(entry.name, "writing", errno);
  }
  // Reached with `made` still nonzero only when all 100 names were taken.
  if (made != 0) Fail(entry.name, "writing", errno);
  if (entry.member.type == MemberType::kSymlink) {
    // A link has no descriptor to date, so it is dated by name, with the flag that keeps the time
    // off its target. A hard link needs no date: it shares that of its source.
    const timespec times[2] = {MemberTime(entry.member), MemberTime(entry.member)};
    utimensat(folder.get(), temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  if (PutInPlace(folder.get(), temporary, base, overwrite_) != 0) {
    // Saved before unlinkat, which may change errno; EEXIST here means the final name is taken and
    // `overwrite` is off.
    const int error = errno;
    unlinkat(folder.get(), temporary.c_str(), 0);
    Fail(entry.name, error == EEXIST ? "it exists already" : "putting it in place", error);
  }
}

void FolderWriter::Finish() {
  // The deepest first, since giving a folder its date is no write in the folder above it.
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
    // Only names were remembered, so no descriptor is held per folder; each is walked to again
    // from the root.
    const Descriptor fd(OpenFolder(folder->first));
    const timespec times[2] = {MemberTime(folder->second), MemberTime(folder->second)};
    futimens(fd.get(), times);
  }
}

}  // namespace tapefront::tape
