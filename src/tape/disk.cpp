// The disk side of a backup: mdir for what the disk holds, mcopy into a staging folder, then the
// pattern applied.
#include "tape/disk.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "tape/failure.h"
#include "tape/lock.h"
#include "tape/message_text.h"
#include "tape/tool.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

// The cast is needed because tolower is undefined for a negative char, which a byte above 0x7F can
// be.
char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The tools' messages are told apart by their words, with letters in the case given here.
bool Says(const std::vector<std::string>& lines, std::string_view words) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(words) != line.npos; });
}

// Removes the files that do not match and the folders left empty by that.
void KeepMatching(const fs::path& folder, std::string_view pattern) {
  // Goes depth first, so a folder emptied by the inner call is removed before its parent is
  // tested: when A/B holds only files that do not match, B goes and then A. The folder first
  // passed in stays even when it ends up empty.
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_directory()) {
      KeepMatching(entry.path(), pattern);
      if (fs::is_empty(entry.path())) fs::remove(entry.path());
    } else if (!MatchesPattern(entry.path().filename().string(), pattern)) {
      fs::remove(entry.path());
    }
  }
}

// Used both to name new folders and to find abandoned ones; the two must agree or leftovers would
// not be found.
constexpr char kStagingPrefix[] = "tapefront-backup-";

// An empty TMPDIR counts as unset.
fs::path TemporaryFolder() {
  const char* temporary = std::getenv("TMPDIR");
  return temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
}

std::string Reason(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Free room where the disk is staged, or the most there is when that cannot be told.
std::uintmax_t FreeRoom(const fs::path& folder) {
  // The overload with an error code does not throw. Unknown room counts as enough, so the copy is
  // tried and a full disk shows up in what mcopy says.
  std::error_code error;
  const fs::space_info space = fs::space(folder, error);
  return error ? UINTMAX_MAX : space.available;
}

// Names the parent of the staging folder, as that is the place TMPDIR sets and the user can
// change. Callers throw the result.
Failure NoRoom(const fs::path& staging, std::uintmax_t needed) {
  return Failure{"There is no room to stage the disk in " + staging.parent_path().string() +
                 " (TMPDIR): it needs " + Bytes(needed) + ", " + Bytes(FreeRoom(staging)) +
                 " are free. Make room there, or set TMPDIR to a folder with more; nothing was "
                 "written to the tape."};
}

// "the group disk" of /dev/fd0, for a message on a device the user may not open.
std::string GroupOf(const std::string& path) {
  // Falls back to "floppy" when the path cannot be examined, and to the group's number when it has
  // no name.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return "floppy";
  const group* owner = getgrgid(status.st_gid);
  return owner != nullptr ? owner->gr_name : std::to_string(status.st_gid);
}

}  // namespace

// Clears abandoned folders first, then makes and locks a new one, trying up to ten times when the
// lock cannot be had or the folder has been replaced. The object exists only with path_ set and
// the lock held, which the destructor relies on.
StagingFolder::StagingFolder() {
  const fs::path folder = TemporaryFolder();
  RemoveAbandoned(folder, kStagingPrefix, Abandoned::kFolder);
  for (int attempt = 0; attempt < 10 && lock_fd_ < 0; ++attempt) {
    std::string made = (folder / (std::string(kStagingPrefix) + "XXXXXX")).string();
    // mkdtemp writes the final name over the X's in the string itself, so made holds the real path
    // from here on.
    if (mkdtemp(made.data()) == nullptr) {
      throw Failure{"Cannot make a staging folder in " + folder.string() + ": " + Reason(errno) +
                    "; set TMPDIR to a folder you can write."};
    }
    // The folder itself is opened and locked, so no separate lock file is needed. O_CLOEXEC keeps
    // the descriptor out of the tools run later.
    lock_fd_ = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Compares the folder behind the descriptor with the one the name leads to now; the same inode
    // means the lock is on the folder still found there.
    struct stat locked {
    }, named{};
    // Another run's clean-up may have taken it between mkdtemp and the lock.
    if (lock_fd_ >= 0 && LockExclusive(lock_fd_, true) && fstat(lock_fd_, &locked) == 0 &&
        stat(made.c_str(), &named) == 0 && locked.st_ino == named.st_ino) {
      path_ = made;
    } else if (lock_fd_ >= 0) {
      close(lock_fd_);
      // Back to -1 so that the loop makes another folder.
      lock_fd_ = -1;
    }
  }
  if (lock_fd_ < 0) throw Failure{"Cannot hold a staging folder in " + folder.string() + "."};
}

StagingFolder::~StagingFolder() {
  std::error_code ignored;
  // The contents go while the lock is still held, so another run's clean-up does not take the
  // folder for abandoned halfway. Errors are dropped, as a destructor must not throw.
  fs::remove_all(path_, ignored);
  close(lock_fd_);
}

// The order of the tests decides the advice: a drive without a mapping first, then the first
// "Can't open" line, then a disk that is not DOS, and last the tool's first line as it stands.
std::string ExplainDiskFailure(char drive, const std::vector<std::string>& lines) {
  const std::string name = std::string(1, drive) + ":";
  const std::string setup =
      "in ~/.mtoolsrc with a line  drive " + std::string(1, Lower(drive)) +
      ": file=\"/path/to/floppy.img\"  naming a disk image or your floppy drive";
  const std::string said = lines.empty() ? "no message" : lines.front();
  if (Says(lines, "not supported"))
    return "Drive " + name + " is not set up: map it " + setup + ".";
  for (const std::string& line : lines) {
    if (line.rfind("Can't open ", 0) != 0) continue;
    // The 11 characters of "Can't open " are cut off, and the last ": " parts the path from the
    // reason: "Can't open /dev/fd0: Permission denied" gives the path "/dev/fd0". Without a ": "
    // the whole rest is the path.
    const std::string what = line.substr(11);
    const std::size_t reason = what.rfind(": ");
    const std::string path = what.substr(0, reason);
    if (what.find("Permission denied") != std::string::npos) {
      return "Permission denied on " + path + " (drive " + name + "): " +
             (path.rfind("/dev/", 0) == 0
                  ? "ask to be added to the group " + GroupOf(path) +
                        " that may read the floppy drive (adduser $USER " + GroupOf(path) +
                        "), then log in again."
                  : "make the disk image readable to you (chmod u+r " + path + ").");
    }
    return "Cannot read drive " + name + " (" + what + "): insert a disk, or map " + name + " " +
           setup + ".";
  }
  if (Says(lines, "non DOS media")) {
    return "The disk in drive " + name + " is no DOS disk (" + said +
           "): insert a DOS disk, or check what ~/.mtoolsrc maps " + name + " to.";
  }
  return "Cannot read drive " + name + " (" + said + ").";
}

void RequireDiskTools() {
  RequireTool("mcopy", "mtools");
  RequireTool("mdir", "mtools");
}

FileSizes ListDisk(const Arguments& arguments, DiskDirectory& directory) {
  const std::string mdir = RequireTool("mdir", "mtools");
  const std::string start = std::string(1, Lower(arguments.drive)) + ":/" + arguments.folder;
  // The -a switch lists hidden files too, and -/ goes down into subfolders.
  std::vector<std::string> argv = {mdir, "-a"};
  if (arguments.subfolders) argv.push_back("-/");
  argv.push_back(start);
  const ToolOutput listed = RunTool(argv);
  // Tested before the status, as an interrupted mdir would otherwise be reported as a disk that
  // cannot be read.
  if (EndingSignal() != 0) throw Failure{"The backup was interrupted; nothing was written."};
  // mdir also fails when nothing is found. That is no disk error, so it goes on to the message
  // below that no file matches.
  const bool empty = Says(listed.lines, "File not found") || Says(listed.lines, "\" not found");
  if (listed.status != 0 && !empty)
    throw Failure{ExplainDiskFailure(arguments.drive, listed.lines)};
  directory = ParseDirectoryListing(listed.lines, arguments.folder);
  FileSizes chosen = ChosenFiles(directory, arguments);
  if (chosen.empty()) {
    throw Failure{"No file on drive " + std::string(1, arguments.drive) + ": matches " +
                  arguments.pattern + (arguments.subfolders ? "" : " (use /s for subfolders)") +
                  "; nothing was backed up."};
  }
  return chosen;
}

FileSizes ReadDisk(const Arguments& arguments, const fs::path& staging, std::uintmax_t needed) {
  // Checked before anything is copied, from the sizes the directory gives; mcopy can still run out
  // of room, which is handled below.
  if (FreeRoom(staging) < needed) throw NoRoom(staging, needed);
  const std::string mcopy = RequireTool("mcopy", "mtools");
  std::string source = std::string(1, Lower(arguments.drive)) + ":/";
  if (!arguments.folder.empty()) source += arguments.folder + "/";
  source += "*";  // every entry; DOS wildcards are applied below, as mtools' differ
  // -m keeps the files' dates, -n overwrites without asking, -Q stops at the first copy that fails
  // and -b is batch mode.
  std::vector<std::string> argv = {mcopy, "-m", "-n", "-Q", "-b"};
  if (arguments.subfolders) argv.push_back("-s");
  argv.push_back(source);
  argv.push_back(staging.string() + "/");
  const ToolOutput copied = RunTool(argv);
  // A status above 128 is the usual sign of a tool ended by a signal.
  if (EndingSignal() != 0 || copied.status > 128)
    throw Failure{"Reading the disk was interrupted; nothing was written."};
  // A full staging disk is looked for first, by two wordings or by less than 65536 bytes left, so
  // that it is not blamed on the floppy.
  if (copied.status != 0) {
    if (Says(copied.lines, "No space left") || Says(copied.lines, "Disk full") ||
        FreeRoom(staging) < 64 * 1024)
      throw NoRoom(staging, needed);
    throw Failure{ExplainDiskFailure(arguments.drive, copied.lines)};
  }
  // Skipped when every file matches, so folders that are empty on the disk then stay in staging.
  if (!MatchesEveryFile(arguments.pattern)) KeepMatching(staging, arguments.pattern);

  FileSizes staged;
  // Names are relative to staging, as OLD/A.TXT, the form ListDisk gives below the chosen folder;
  // CheckStaged pairs the two by name.
  for (const auto& entry : fs::recursive_directory_iterator(staging)) {
    if (entry.is_regular_file())
      staged[entry.path().lexically_relative(staging).string()] = entry.file_size();
  }
  return staged;
}

void LeaveOut(const DiskCheck& check, const fs::path& staging, FileSizes& staged) {
  // A file that never reached staging is in the list too; removing and erasing it again does
  // nothing.
  for (const Shortfall& file : check.short_files) {
    std::error_code ignored;
    fs::remove(staging / file.name, ignored);
    staged.erase(file.name);
  }
}

}  // namespace tapefront::tape
