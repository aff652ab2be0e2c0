// Writing a backup to the tape and reading the list of backups back, through tar and mt.
#include "tape/tape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tape/failure.h"
#include "tape/tool.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLongestHeaderLabel = 99;  // what a tar volume header holds
constexpr const char kVolumeHeader[] = "--Volume Header--";

std::string Reason(int error) {
  return std::strerror(error);
}

// tar's first own message, leaving out the closing ones that only say it failed.
std::string TarSays(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.rfind("tar: ", 0) == 0 && line.find("Exiting with failure") == std::string::npos &&
        line.find("not recoverable") == std::string::npos)
      return line.substr(5);
  }
  return lines.empty() ? "no message" : lines.back();
}

void PositionTape(const Tape& tape, const std::vector<std::string>& operation) {
  const std::string mt = RequireTool("mt", "mt-st");
  std::vector<std::string> argv = {mt, "-f", tape.path};
  argv.insert(argv.end(), operation.begin(), operation.end());
  const ToolOutput moved = RunTool(argv);
  if (moved.status != 0) {
    throw Failure{"The tape in " + tape.path + " cannot be positioned (mt " + operation.front() +
                  ": " + (moved.lines.empty() ? "no message" : moved.lines.front()) +
                  "): insert a tape and try again."};
  }
}

std::vector<std::string> TarArguments(const std::string& tar, const std::string& archive,
                                      const fs::path& staging, const std::string& label) {
  std::vector<std::string> argv = {tar, "--create", "--verbose",
                                   // The names in one buffered stream, not a write per name.
                                   archive == "-" ? "--index-file=/dev/stderr" : "--index-file=-",
                                   "--force-local", "--format=gnu", "--sort=name",
                                   "--quoting-style=literal", "--file=" + archive,
                                   "--label=" + label, "--directory=" + staging.string(), "--"};
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(staging))
    entries.push_back(entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  argv.insert(argv.end(), entries.begin(), entries.end());
  return argv;
}

// Runs tar, giving each file it writes to `on_file`; throws with tar's own words on failure.
void RunTar(const std::vector<std::string>& argv, int archive_fd, const Tape& tape,
            const std::function<void(const std::string&)>& on_file) {
  const ToolOutput written = RunTool(argv, archive_fd, [&](const std::string& line) {
    // DOS names hold no colon, so tar's own messages cannot be mistaken for names.
    if (line.rfind("tar: ", 0) != 0 && !line.empty() && line.back() != '/') on_file(line);
  });
  if (EndingSignal() != 0 || written.status > 128) {
    throw Failure{"The backup was interrupted; the tape " + tape.path + " is as it was."};
  }
  if (written.status != 0) {
    throw Failure{"Writing the backup to " + tape.path + " failed (" + TarSays(written.lines) +
                  "); the backups already on it are as they were."};
  }
}

// Appends to the file, and cuts it back to its old length when anything goes wrong.
void AppendToFile(const Tape& tape, const std::vector<std::string>& argv,
                  const std::function<void(const std::string&)>& on_file) {
  const int fd = open(tape.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw Failure{"Cannot write TAPE=" + tape.path + ": " + Reason(errno) + "."};
  const off_t old_length = lseek(fd, 0, SEEK_END);
  try {
    RunTar(argv, fd, tape, on_file);
  } catch (...) {
    [[maybe_unused]] const int cut = ftruncate(fd, old_length);
    close(fd);
    throw;
  }
  close(fd);
}

// Starts the file over: the new backup replaces it only once it is complete.
void ReplaceFile(const Tape& tape, const std::vector<std::string>& argv,
                 const std::function<void(const std::string&)>& on_file) {
  std::error_code error;
  fs::path target = fs::canonical(tape.path, error);
  if (error) target = fs::absolute(tape.path);
  std::string temporary = target.string() + ".new-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    throw Failure{"Cannot write in " + target.parent_path().string() + ": " + Reason(errno) +
                  "; set TAPE to a file in a folder you can write."};
  }
  struct stat old {};
  const mode_t umask_now = umask(0);
  umask(umask_now);
  fchmod(fd, stat(target.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~umask_now);
  try {
    RunTar(argv, fd, tape, on_file);
    if (rename(temporary.c_str(), target.c_str()) != 0)
      throw Failure{"Writing " + tape.path + " failed: " + Reason(errno) + "."};
  } catch (...) {
    close(fd);
    unlink(temporary.c_str());
    throw;
  }
  close(fd);
}

}  // namespace

Tape FindTape(bool for_writing) {
  const char* variable = std::getenv("TAPE");
  Tape tape{variable != nullptr && *variable != '\0' ? variable : "/dev/nst0", false};
  struct stat status {};
  if (stat(tape.path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      throw Failure{"TAPE=" + tape.path +
                    " is a folder: set TAPE to a tape device or to a file to back up into."};
    }
    tape.device = S_ISCHR(status.st_mode);
    if (access(tape.path.c_str(), for_writing ? W_OK : R_OK) != 0) {
      throw Failure{"Cannot use TAPE=" + tape.path + ": " + Reason(errno) +
                    (tape.device ? ": check the tape's write protection and your access "
                                   "to the device."
                                 : ": set TAPE to a file you can use.")};
    }
    return tape;
  }
  if (variable == nullptr || *variable == '\0') {
    throw Failure{
        "No tape drive at /dev/nst0: connect one, or set TAPE to a tape device or to "
        "a file to back up into (export TAPE=$HOME/backups.tar)."};
  }
  const fs::path folder = fs::absolute(tape.path).parent_path();
  if (!fs::is_directory(folder)) {
    throw Failure{"TAPE=" + tape.path + ": the folder " + folder.string() +
                  " does not exist: create it, or set TAPE to a file in an existing folder."};
  }
  return tape;
}

void PositionForBackup(const Tape& tape, bool append) {
  if (tape.device) PositionTape(tape, {append ? "eod" : "rewind"});
}

void WriteBackup(const Tape& tape, const fs::path& staging, const std::string& label, bool append,
                 const std::function<void(const std::string&)>& on_file) {
  if (label.size() > kLongestHeaderLabel) {
    throw Failure{"The label takes " + std::to_string(label.size()) +
                  " bytes in this character set, but a tape header holds 99: shorten it."};
  }
  const std::string tar = RequireTool("tar", "tar");
  if (tape.device) {
    RunTar(TarArguments(tar, tape.path, staging, label), -1, tape, on_file);
  } else if (append) {
    AppendToFile(tape, TarArguments(tar, "-", staging, label), on_file);
  } else {
    ReplaceFile(tape, TarArguments(tar, "-", staging, label), on_file);
  }
}

std::vector<BackupEntry> ParseListing(const std::vector<std::string>& lines) {
  std::vector<BackupEntry> backups;
  bool after_end = true;  // the zero blocks that end an archive, or the start of the tape
  for (std::string line : lines) {
    if (line.rfind("block ", 0) == 0) line.erase(0, line.find(": ") + 2);
    if (line.rfind("** ", 0) == 0) {
      after_end = after_end || line.find("Block of NULs") != std::string::npos;
      continue;
    }
    std::istringstream fields(line);
    std::string mode, owner, size, date, time;
    if (!(fields >> mode >> owner >> size >> date >> time) || mode.size() != 10) continue;
    if (after_end || backups.empty()) {
      backups.push_back({});
      backups.back().date = date + " " + time;
    }
    after_end = false;
    BackupEntry& backup = backups.back();
    if (mode.front() == 'V') {
      const auto name_at = static_cast<std::size_t>(fields.tellg()) + 1;
      std::string name = name_at < line.size() ? line.substr(name_at) : std::string();
      const std::string_view marker = kVolumeHeader;
      if (name.size() >= marker.size() && name.ends_with(marker))
        name.resize(name.size() - marker.size());
      backup.label = name;
      backup.labelled = true;
    } else if (mode.front() == '-') {
      ++backup.files;
      backup.bytes += std::strtoull(size.c_str(), nullptr, 10);
    }
  }
  return backups;
}

std::vector<BackupEntry> ListBackups(const Tape& tape) {
  const std::string tar = RequireTool("tar", "tar");
  const std::vector<std::string> options = {"--list",          "--verbose",
                                            "--numeric-owner", "--quoting-style=literal",
                                            "--force-local",   "--file=" + tape.path};
  if (!tape.device) {
    std::vector<std::string> argv = {tar, "--ignore-zeros", "--block-number"};
    argv.insert(argv.end(), options.begin(), options.end());
    std::error_code error;
    if (fs::file_size(tape.path, error) == 0 || error) return {};  // nothing written yet
    const ToolOutput listed = RunTool(argv);
    if (listed.status != 0)
      throw Failure{"Cannot read the backups on " + tape.path + ": " + TarSays(listed.lines)};
    return ParseListing(listed.lines);
  }
  // On a tape each backup is a tape file of its own: go to each in turn until one cannot be read.
  std::vector<BackupEntry> backups;
  PositionTape(tape, {"rewind"});
  for (int number = 0;; ++number) {
    if (number > 0) PositionTape(tape, {"asf", std::to_string(number)});
    std::vector<std::string> argv = {tar};
    argv.insert(argv.end(), options.begin(), options.end());
    const ToolOutput listed = RunTool(argv);
    if (listed.status != 0) break;
    for (BackupEntry& backup : ParseListing(listed.lines)) backups.push_back(std::move(backup));
  }
  PositionTape(tape, {"rewind"});
  return backups;
}

}  // namespace tapefront::tape
