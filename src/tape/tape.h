// The tape: a tape device positioned with mt, or a regular file holding backups one after the
// other. Each backup is one tar archive (see layout.h), written by GNU tar and read back before
// it counts.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tape/archive/tape_index.h"
#include "tape/disk_check.h"
#include "tape/layout.h"
#include "tape/tape_file.h"

namespace tapefront::tape {

struct Tape {
  std::string path;
  bool device = false;  // a character device, positioned with mt; else a file
};

// Runs mt on the tape device with `operation` ({"asf", "2"}); a failure says to insert a tape.
void MoveTape(const Tape& tape, const std::vector<std::string>& operation);

// $TAPE, by default /dev/nst0 (non-rewinding, so that appending works), checked for use.
Tape FindTape(bool for_writing);

// One backup on its way to the tape. Made before the disk is read: it locks the tape, looks at
// what it holds (refusing a file that is no tape or ends in a damaged backup), winds a tape
// device to where the backup goes, and tries the label, so that all of that fails early.
class BackupWriter {
 public:
  BackupWriter(const Tape& tape, bool append, const std::string& label);
  ~BackupWriter();
  BackupWriter(const BackupWriter&) = delete;
  BackupWriter& operator=(const BackupWriter&) = delete;

  // Marks the backup incomplete (a /p backup), with what was left out.
  void MarkIncomplete(const std::string& note) { incomplete_ = note; }
  // Adds this program's own records (TAPEFRONT.*) to the backup's global header.
  void AddRecords(const std::map<std::string, std::string>& records);

  // Writes what `staging` holds (the files `staged`) as one backup, reads it back and compares
  // it with them, and syncs it to disk; `on_file` gets each name as tar writes it. A failure
  // puts the tape back as it was, or says what is on it now.
  void Write(const std::filesystem::path& staging, const FileSizes& staged,
             const std::function<void(const std::string&)>& on_file);

 private:
  void WriteToFile(const std::vector<std::string>& tar_argv, const std::filesystem::path& staging,
                   const FileSizes& staged, const std::function<void(const std::string&)>& on_file);
  void WriteToDevice(const std::vector<std::string>& tar_argv, const std::filesystem::path& staging,
                     const std::function<void(const std::string&)>& on_file);
  std::string Undo();
  std::string NoTapeMade() const;

  Tape tape_;
  bool append_;
  std::string label_;
  std::string incomplete_;
  std::vector<std::string> records_;  // as tar's options
  std::optional<TapeFile> file_;
  archive::TapeIndex before_;  // what a tape file held at the look
  std::string target_;         // the tape file itself, past any link
  std::string temporary_;      // a new tape file, when a file starts over
  int temporary_fd_ = -1;
  int device_lock_fd_ = -1;
  int device_file_number_ = 0;  // where the backup starts on a tape device
};

struct TapeListing {
  std::vector<BackupEntry> backups;
  std::string end_line;  // what follows them, when anything does
};

TapeListing ListBackups(const Tape& tape);

// Cuts a tape file back to the end of its last complete backup, after `confirm` agreed to what
// is dropped; returns what was done.
std::string RepairTape(const Tape& tape, const std::function<bool(const std::string&)>& confirm);

// One backup per archive from the lines of `tar --ignore-zeros -tvR --numeric-owner` (the block
// numbers may be left out).
std::vector<BackupEntry> ParseListing(const std::vector<std::string>& lines);

}  // namespace tapefront::tape
