// Writing a backup to the tape and reading the backups back: tar and mt for the tape's content and
// position, the tape file's own calls in tape_file.cpp.
#include "tape/tape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tape/disk_details.h"
#include "tape/failure.h"
#include "tape/lock.h"
#include "tape/message_text.h"
#include "tape/tape_messages.h"
#include "tape/tape_repair.h"
#include "tape/tool.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

// Writes a staged folder to the tape as a backup, reads it back to compare, and lists or repairs
// what the tape holds. FindTape decides between two paths: a device is driven with mt and tar
// under a lock file, each backup being a tape file of its own, while a regular file goes through
// TapeFile and its index. A BackupWriter inspects or positions the tape when it is built, then
// takes AddRecords, then Write. When writing or comparing fails, it tries to take the new backup
// away again and adds to the error what state the tape is in.
constexpr const char kVolumeHeader[] = "--Volume Header--";
constexpr const char kTemporarySuffix[] = ".new-";

std::string Reason(int error) {
  return std::strerror(error);
}

// tar's first own message, leaving out the closing ones that only say it failed, and the "-: "
// that names its standard output.
std::string TarSays(const std::vector<std::string>& lines) {
  // For example, "tar: -: Cannot write: No space left on device" becomes "Cannot write: No space
  // left on device". If no line qualifies, the last line of the output is used.
  for (const std::string& line : lines) {
    if (line.rfind("tar: ", 0) == 0 && line.find("Exiting with failure") == std::string::npos &&
        line.find("not recoverable") == std::string::npos) {
      std::string said = line.substr(5);
      if (said.rfind("-: ", 0) == 0) said.erase(0, 3);
      return said;
    }
  }
  return lines.empty() ? "no message" : lines.back();
}

// `cleans_up` is handed on to RunTool; only the undo in WriteToDevice sets it.
ToolOutput RunMt(const Tape& tape, const std::vector<std::string>& operation,
                 bool cleans_up = false) {
  const std::string mt = RequireTool("mt", "mt-st");
  std::vector<std::string> argv = {mt, "-f", tape.path};
  argv.insert(argv.end(), operation.begin(), operation.end());
  return RunTool(argv, -1, {}, cleans_up);
}

// `operation` must hold at least mt's command word, since the error text takes its front.
void PositionTape(const Tape& tape, const std::vector<std::string>& operation) {
  const ToolOutput moved = RunMt(tape, operation);
  if (moved.status != 0) {
    throw Failure{"The tape in " + tape.path + " cannot be positioned (mt " + operation.front() +
                  ": " + (moved.lines.empty() ? "no message" : moved.lines.front()) +
                  "): insert a tape and try again."};
  }
}

// "File number=3, block number=0, partition=0." from mt status.
int TapeFileNumber(const Tape& tape) {
  const ToolOutput status = RunMt(tape, {"status"});
  for (const std::string& line : status.lines) {
    const std::size_t at = line.find("File number=");
    // 12 is the length of "File number=", and atoi stops at the comma, so the example above gives
    // 3. The line itself decides here, not mt's exit status.
    if (at != std::string::npos) return std::atoi(line.c_str() + at + 12);
  }
  throw Failure{"The tape in " + tape.path + " does not say where it stands (mt status" +
                (status.lines.empty() ? "" : ": " + status.lines.front()) +
                "): nothing was written."};
}

// The archive layout of layout.h in tar's words: POSIX format for any label, no access or change
// times (they differ on every read and would only lengthen the headers).
std::vector<std::string> TarOptions(const std::string& tar, const std::string& archive,
                                    const std::string& label, const std::string& incomplete) {
  // With the archive on standard output ("-"), the names must go to standard error or they would
  // end up inside the archive. --force-local keeps tar from taking a colon in the tape's path for
  // a remote host.
  std::vector<std::string> argv = {
      tar, "--create", "--verbose",
      // The names in one buffered stream, not a write per name.
      archive == "-" ? "--index-file=/dev/stderr" : "--index-file=/dev/stdout", "--force-local",
      "--format=posix", "--pax-option=delete=atime,delete=ctime",
      "--pax-option=exthdr.name=%d/PaxHeaders/%f", "--pax-option=globexthdr.name=GlobalHead.%n",
      "--sort=name", "--quoting-style=literal", "--file=" + archive, "--label=" + label};
  if (!incomplete.empty())
    argv.push_back("--pax-option=" + std::string(kIncompleteRecord) + "=" + incomplete);
  return argv;
}

std::vector<std::string> TarArguments(const std::string& tar, const std::string& archive,
                                      const fs::path& staging, const std::string& label,
                                      const std::string& incomplete,
                                      const std::vector<std::string>& records) {
  // Options have to stand before "--". The entries come after it, so a file whose name begins with
  // a dash is not read as an option.
  std::vector<std::string> argv = TarOptions(tar, archive, label, incomplete);
  argv.insert(argv.end(), records.begin(), records.end());
  argv.push_back("--directory=" + staging.string());
  argv.push_back("--");
  std::vector<std::string> entries;
  // The entries are named one by one instead of as ".", so members are called DOCS/A.TXT and not
  // ./DOCS/A.TXT. directory_iterator has no fixed order and --sort=name does not reorder names
  // given as arguments, hence the sort.
  for (const auto& entry : fs::directory_iterator(staging))
    entries.push_back(entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  argv.insert(argv.end(), entries.begin(), entries.end());
  return argv;
}

// Runs tar, giving each file it writes to `on_file`; throws with tar's own words on failure.
void RunTar(const std::vector<std::string>& argv, int archive_fd, const Tape& tape,
            const std::function<void(const std::string&)>& on_file) {
  // tar shows a folder with a closing '/', so folders are not reported to on_file, which may also
  // be empty.
  const ToolOutput written = RunTool(argv, archive_fd, [&](const std::string& line) {
    // DOS names hold no colon, so tar's own messages cannot be mistaken for names.
    if (line.rfind("tar: ", 0) != 0 && !line.empty() && line.back() != '/' && on_file)
      on_file(line);
  });
  // Tested before the plain failure, so that a run stopped by the user is not reported as a write
  // error. A status above 128 is taken as tar ended by a signal, as in 130 for 128 + SIGINT's 2.
  if (EndingSignal() != 0 || written.status > 128) throw Failure{"The backup was interrupted"};
  if (written.status != 0)
    throw Failure{"Writing the backup to " + tape.path + " failed (" + TarSays(written.lines) +
                  ")"};
}

std::string LockFileFor(const Tape& tape) {
  // Only the last part of the path counts: /dev/nst0 is locked through
  // /run/lock/tapefront-nst0.lock.
  return "/run/lock/tapefront-" + fs::path(tape.path).filename().string() + ".lock";
}

// A tape device is locked through a lock file: the drive itself takes one opening at a time, and
// mt and tar each open it. LIST takes it shared.
int LockDevice(const Tape& tape, bool shared = false) {
  // The lock lasts as long as the returned descriptor is open, and the caller must close it.
  // O_CLOEXEC keeps programs started meanwhile from inheriting the descriptor and holding the lock
  // longer.
  const std::string lock = LockFileFor(tape);
  const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw Failure{"Cannot lock the tape with " + lock + ": " + Reason(errno) + "."};
  // The mode given to open is cut by the umask, with 022 to 0644, which would keep other users
  // from opening the file for writing.
  fchmod(fd, 0666);  // for the next user; failing that only means that they cannot lock
  if (!(shared ? LockShared(fd) : LockExclusive(fd))) {
    // The message is made while fd is still open, because InUseMessage is given it.
    const std::string message = InUseMessage(tape.path, fd);
    close(fd);
    throw Failure{message};
  }
  return fd;
}

}  // namespace

// Takes no lock of its own.
void MoveTape(const Tape& tape, const std::vector<std::string>& operation) {
  PositionTape(tape, operation);
}

Tape FindTape(bool for_writing) {
  const char* variable = std::getenv("TAPE");
  // An empty TAPE counts as unset. The default is the non-rewinding device: mt and tar each open
  // and close the tape, and its position has to last from one to the next.
  Tape tape{variable != nullptr && *variable != '\0' ? variable : "/dev/nst0", false};
  struct stat status {};
  if (stat(tape.path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      throw Failure{"TAPE=" + tape.path +
                    " is a folder: set TAPE to a tape device or to a file to back up into."};
    }
    // Set before the access test, whose message gives different advice for a device and for a
    // file.
    tape.device = S_ISCHR(status.st_mode);
    if (access(tape.path.c_str(), for_writing ? W_OK : R_OK) != 0) {
      throw Failure{"Cannot use TAPE=" + tape.path + ": " + Reason(errno) +
                    (tape.device ? ": check the tape's write protection and your access "
                                   "to the device."
                                 : ": set TAPE to a file you can use.")};
    }
    if (!tape.device && !S_ISREG(status.st_mode)) {
      throw Failure{"TAPE=" + tape.path +
                    " is neither a tape device nor a file: set TAPE to one of them."};
    }
    return tape;
  }
  if (variable == nullptr || *variable == '\0') {
    throw Failure{
        "No tape drive at /dev/nst0: connect one, or set TAPE to a tape device or to "
        "a file to back up into (export TAPE=$HOME/backups.tar)."};
  }
  // A file that does not exist yet is accepted, for reading too, as long as its folder exists.
  // absolute() gives a bare name such as backups.tar a parent folder to test.
  const fs::path folder = fs::absolute(tape.path).parent_path();
  if (!fs::is_directory(folder)) {
    throw Failure{"TAPE=" + tape.path + ": the folder " + folder.string() +
                  " does not exist: create it, or set TAPE to a file in an existing folder."};
  }
  return tape;
}

BackupWriter::BackupWriter(const Tape& tape, bool append, const std::string& label)
    : tape_(tape), append_(append), label_(label) {
  if (tape_.device) {
    device_lock_fd_ = LockDevice(tape_);
    // The destructor does not run for an object whose constructor throws, so the lock has to be
    // closed here by hand.
    try {
      // Appending starts after the last backup, a new tape at the beginning. The file number noted
      // next is where this backup will start; the comparison and the undo both go back to it.
      PositionTape(tape_, {append ? "eod" : "rewind"});
      device_file_number_ = TapeFileNumber(tape_);
    } catch (...) {
      close(device_lock_fd_);
      throw;
    }
    return;
  }
  file_.emplace(tape_.path, TapeFile::Use::kWrite);
  before_ = IndexFile(file_->fd(), tape_.path);
  const std::uint64_t size = file_->Size();
  // Refused even when the tape is to be replaced, so a TAPE that names some other file by mistake
  // is not overwritten. An empty file is accepted.
  if (size > 0 && before_.backups.empty() && before_.end == archive::TapeEnd::kNotAnArchive)
    throw Failure{NotATapeMessage(tape_.path, before_)};
  // Appending needs a clean end to continue from; a damaged tape may still be replaced as a whole.
  if (append && before_.end != archive::TapeEnd::kClean)
    throw Failure{DamagedTapeMessage(tape_.path, before_)};
  // A TAPE that is a link names the file to replace, not the link.
  std::error_code error;
  fs::path target = fs::canonical(tape_.path, error);
  if (error) target = fs::absolute(tape_.path);
  target_ = target.string();
  // Only the tape's lock holder may take away what an earlier run killed hard left.
  RemoveAbandoned(target.parent_path(), target.filename().string() + kTemporarySuffix,
                  Abandoned::kFile);
  // A new tape is built beside the old one and renamed over it only after it has been read back,
  // so the old backups last until then. It has to be in the same folder because rename does not
  // work across file systems.
  if (!append) {
    temporary_ = target.string() + kTemporarySuffix + "XXXXXX";
    temporary_fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
    if (temporary_fd_ < 0) {
      throw Failure{"Cannot write in " + target.parent_path().string() + ": " + Reason(errno) +
                    "; set TAPE to a file in a folder you can write."};
    }
    LockExclusive(temporary_fd_, true);
    struct stat old {};
    // The umask can only be read by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process: a file made by another thread in between would get too wide a mode.
    const mode_t umask_now = umask(0);
    umask(umask_now);
    // mkostemp makes the file with mode 0600. A tape that held backups passes its own mode on to
    // its successor; otherwise the usual mode for a new file applies, 0644 with a umask of 022.
    fchmod(temporary_fd_, fstat(file_->fd(), &old) == 0 && !before_.backups.empty()
                              ? old.st_mode & 07777
                              : 0666 & ~umask_now);
  }
}

BackupWriter::~BackupWriter() {
  if (temporary_fd_ >= 0) {
    // A name still set means that the file was neither renamed into place nor dealt with by Undo,
    // so it is an unfinished one.
    if (!temporary_.empty()) unlink(temporary_.c_str());
    close(temporary_fd_);
  }
  if (device_lock_fd_ >= 0) close(device_lock_fd_);
}

// Must be called before Write, which puts these options on tar's command line. Further calls add
// to the records already there.
void BackupWriter::AddRecords(const std::map<std::string, std::string>& records) {
  for (const auto& [key, value] : records)
    records_.push_back("--pax-option=" + key + "=" + EncodeRecordValue(value));
}

void BackupWriter::Write(const fs::path& staging, const FileSizes& staged,
                         const std::function<void(const std::string&)>& on_file) {
  const std::string tar = RequireTool("tar", "tar");
  // tar opens a device itself by its path, while for a file it writes to standard output, which
  // RunTar connects to the open descriptor. Only the file path compares against `staged`; for a
  // device tar does the comparing.
  if (tape_.device) {
    WriteToDevice(TarArguments(tar, tape_.path, staging, label_, incomplete_, records_), staging,
                  on_file);
  } else {
    WriteToFile(TarArguments(tar, "-", staging, label_, incomplete_, records_), staging, staged,
                on_file);
  }
}

void BackupWriter::WriteToFile(const std::vector<std::string>& tar_argv, const fs::path& staging,
                               const FileSizes& staged,
                               const std::function<void(const std::string&)>& on_file) {
  const int fd = append_ ? file_->fd() : temporary_fd_;
  const std::uint64_t start = append_ ? before_.complete_end : 0;
  if (append_) {
    const std::uint64_t size = file_->Size();
    // Besides giving the size, lseek puts the descriptor at the end, where tar will start writing.
    // Size, end and the indexed end of the backups must all agree: with backups ending at 20480
    // and a file of 30720, something was added since. This throws outside the try below on purpose
    // of effect: Undo would cut off data that this run did not write.
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0 || static_cast<std::uint64_t>(end) != size || size != start) {
      throw Failure{"Cannot find the end of the backups on TAPE=" + tape_.path +
                    (end < 0 ? " (" + Reason(errno) + ")" : " (it changed since it was read)") +
                    "; nothing was written to it."};
    }
  }
  try {
    RunTar(tar_argv, fd, tape_, on_file);
    if (fsync(fd) != 0) throw Failure{"Syncing the backup to disk failed (" + Reason(errno) + ")"};
    // Synced pages are clean: dropped from the cache, the read-back comes from the disk (where
    // the advice is not taken, from the cache).
    posix_fadvise(fd, static_cast<off_t>(start), 0, POSIX_FADV_DONTNEED);
    // Reading begins at `start`, so only the new backup is compared, not those before it.
    FileSource written(fd, start, tape_.path);
    const std::string difference = CompareWithStaged(written, staging, staged, label_);
    // Asked before the difference is looked at, so an interruption is not reported as a bad
    // backup.
    if (EndingSignal() != 0) throw Failure{"The backup was interrupted"};
    if (!difference.empty())
      throw Failure{"The backup read back from " + tape_.path + " differs: " + difference};
    if (!append_) {
      if (rename(temporary_.c_str(), target_.c_str()) != 0)
        throw Failure{"Putting the new tape file in place failed (" + Reason(errno) + ")"};
      // The name no longer belongs to an unfinished file, and clearing it keeps the destructor
      // from trying to remove it.
      temporary_.clear();
    }
  } catch (const Failure& failure) {
    // Undo's text follows after a semicolon, which is why the messages thrown in this block end
    // without a full stop.
    throw Failure{failure.message + "; " + Undo()};
  }
  // The backup is in place and compared by now, so a failure from here on is reported without
  // undoing anything.
  try {
    // Appending changes no name in the folder; a new file or a rename does.
    if (!append_ || file_->created()) SyncFolder(target_);
  } catch (const Failure& failure) {
    throw Failure{"The backup was written to " + tape_.path +
                  " and read back, but may not survive a power loss: " + failure.message};
  }
}

std::string BackupWriter::NoTapeMade() const {
  return "no tape file is left at " + tape_.path + ".";
}

// Puts a tape file back as the look found it, and says what it holds now.
std::string BackupWriter::Undo() {
  if (!append_) {
    // The old tape file was not touched, so removing the temporary one is the whole undo. The name
    // is cleared even if unlink fails, so the destructor does not try again, and `left` keeps it
    // for the message.
    const bool removed = unlink(temporary_.c_str()) == 0;
    const std::string left = temporary_;
    temporary_.clear();
    if (file_->created() && removed) return NoTapeMade();
    return "the tape " + tape_.path + " is as it was" +
           (removed ? "." : " (the unfinished " + left + " is removed by the next backup).");
  }
  // A failed cut is kept as text instead of being thrown, so the error that led here still reaches
  // the user. The tape is then indexed afresh, so the message rests on what the file holds now; if
  // that fails too, StateAfterUndo gets no index.
  std::string undo_failure;
  try {
    file_->CutBack(before_.complete_end);
    if (file_->created()) return NoTapeMade();
  } catch (const Failure& failure) {
    undo_failure = failure.message;
  }
  try {
    const archive::TapeIndex now = IndexFile(file_->fd(), tape_.path);
    return StateAfterUndo(tape_.path, before_, &now, undo_failure);
  } catch (const Failure&) {
    return StateAfterUndo(tape_.path, before_, nullptr, undo_failure);
  }
}

void BackupWriter::WriteToDevice(const std::vector<std::string>& tar_argv, const fs::path& staging,
                                 const std::function<void(const std::string&)>& on_file) {
  std::string failure;
  try {
    RunTar(tar_argv, -1, tape_, on_file);
    // tar has left the tape behind the new backup, so it goes back to the file number noted before
    // writing. The comparison runs against the staging folder because the member names are
    // relative to it.
    PositionTape(tape_, {"asf", std::to_string(device_file_number_)});
    const ToolOutput compared =
        RunTool({RequireTool("tar", "tar"), "--compare", "--file=" + tape_.path,
                 "--directory=" + staging.string()});
    if (EndingSignal() != 0) throw Failure{"The backup was interrupted"};
    if (compared.status != 0)
      throw Failure{"The backup read back from " + tape_.path + " differs (" +
                    TarSays(compared.lines) + ")"};
    // Leaves the tape after its last backup instead of in the middle of the one just compared.
    PositionTape(tape_, {"eod"});
    return;
  } catch (const Failure& caught) {
    failure = caught.message;
  }
  // A file mark where the backup began ends the tape's data there, as it was before.
  const bool ended = RunMt(tape_, {"asf", std::to_string(device_file_number_)}, true).status == 0 &&
                     RunMt(tape_, {"weof", "1"}, true).status == 0;
  throw Failure{failure + "; " + DeviceStateAfterFailure(append_, ended)};
}

TapeListing ListBackups(const Tape& tape) {
  TapeListing listing;
  if (!tape.device) {
    if (!fs::exists(tape.path)) return listing;  // no backup made yet
    const TapeFile file(tape.path, TapeFile::Use::kRead);
    const archive::TapeIndex index = IndexFile(file.fd(), tape.path);
    // A file with content but no archive is an error, unless a backup is being written to it at
    // this moment: an unfinished first one may not be recognisable yet.
    if (index.backups.empty() && index.end == archive::TapeEnd::kNotAnArchive && file.Size() > 0 &&
        !file.being_written())
      throw Failure{"TAPE=" + tape.path + " is not a tape file (" + index.damage + ")."};
    for (const archive::Backup& backup : index.backups)
      listing.backups.push_back(DescribeBackup(backup));
    listing.end_line = TapeEndLine(index, file.being_written());
    return listing;
  }
  // On a tape each backup is a tape file of its own: go to each in turn until one cannot be read.
  // The drive reads nothing while a backup writes.
  const struct Held {
    // Closing the descriptor in a destructor releases the lock on each way out, also when
    // positioning the tape throws.
    int fd;
    ~Held() { close(fd); }
  } lock{LockDevice(tape, true)};
  const std::string tar = RequireTool("tar", "tar");
  const std::vector<std::string> options = {tar,
                                            "--list",
                                            "--verbose",
                                            "--numeric-owner",
                                            "--quoting-style=literal",
                                            "--force-local",
                                            "--file=" + tape.path};
  PositionTape(tape, {"rewind"});
  for (int number = 0;; ++number) {
    // The rewind has already reached tape file 0; asf counts from the start of the tape, so it
    // does not matter where tar stopped reading.
    if (number > 0) PositionTape(tape, {"asf", std::to_string(number)});
    const ToolOutput listed = RunTool(options);
    if (listed.status != 0) break;
    for (BackupEntry& backup : ParseListing(listed.lines))
      listing.backups.push_back(std::move(backup));
  }
  PositionTape(tape, {"rewind"});
  return listing;
}

std::string RepairTape(const Tape& tape, const std::function<bool(const std::string&)>& confirm) {
  if (tape.device) return NoRepairOnDevice(tape.path);
  if (!fs::exists(tape.path)) return NoTapeFileToRepair(tape.path);
  // The locked tape file as REPAIR's shared code asks for it.
  class Opened : public OpenTapeFile {
   public:
    explicit Opened(const std::string& path) : file_(path, TapeFile::Use::kWrite) {}
    // The index is read anew at each call, so after a CutBack it shows the shortened file.
    archive::TapeIndex Index() override { return IndexFile(file_.fd(), file_.path()); }
    std::uint64_t Size() override { return file_.Size(); }
    void CutBack(std::uint64_t length) override { file_.CutBack(length); }

   private:
    TapeFile file_;
  } file(tape.path);
  return RepairTapeFile(tape.path, file, confirm);
}

std::vector<BackupEntry> ParseListing(const std::vector<std::string>& lines) {
  std::vector<BackupEntry> backups;
  // Starts as true so that the first member opens a backup. It turns true again only at a block of
  // zeros, so several archives in one listing become separate entries.
  bool after_end = true;  // the zero blocks that end an archive, or the start of the tape
  for (std::string line : lines) {
    // Removes the block number tar may put in front: "block 12: ** Block of NULs **" becomes "**
    // Block of NULs **", which the next test recognises.
    if (line.rfind("block ", 0) == 0) line.erase(0, line.find(": ") + 2);
    if (line.rfind("** ", 0) == 0) {
      after_end = after_end || line.find("Block of NULs") != std::string::npos;
      continue;
    }
    std::istringstream fields(line);
    std::string mode, owner, size, date, time;
    // A member reads like "-rw-r--r-- 0/0 1234 2026-12-21 05:20 DOCS/A.TXT". Lines with fewer than
    // five fields, or whose first is not a ten-character mode, are skipped, as tar's own messages
    // are.
    if (!(fields >> mode >> owner >> size >> date >> time) || mode.size() != 10) continue;
    if (after_end || backups.empty()) {
      backups.push_back({});
      // The backup's date is that of its first listed member.
      backups.back().date = date + " " + time;
    }
    after_end = false;
    BackupEntry& backup = backups.back();
    if (mode.front() == 'V') {
      // After the time has been read, tellg stands on the blank before the name, and 1 skips it.
      // The name is taken from the line itself because >> would stop at a blank inside a label.
      const auto name_at = static_cast<std::size_t>(fields.tellg()) + 1;
      std::string name = name_at < line.size() ? line.substr(name_at) : std::string();
      // tar lists the label with this marker attached: "DISK01--Volume Header--" gives the label
      // DISK01.
      const std::string_view marker = kVolumeHeader;
      if (name.size() >= marker.size() && name.ends_with(marker))
        name.resize(name.size() - marker.size());
      backup.label = name;
      // Set apart from the text, so an empty label still counts as one.
      backup.labelled = true;
    } else if (mode.front() == '-') {
      // Only plain files add to the count and the bytes; folders and links are passed over.
      ++backup.files;
      backup.bytes += std::strtoull(size.c_str(), nullptr, 10);
    }
  }
  return backups;
}

}  // namespace tapefront::tape
