// The tape on Windows: TAPE names a file or a tape drive (\\.\TAPE0); without it, a file in the
// user's documents folder. Backups are written and read through the shared tar writer and
// reader over Win32 handles.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tape/archive/tape_index.h"
#include "tape/archive/tar_writer.h"
#include "tape/disk_check.h"
#include "tape/tape_repair.h"

namespace tapefront::tape::windows {

struct WindowsTape {
  std::wstring path;
  std::string shown;  // UTF-8, as messages name it
  bool device = false;
};

// The file used when TAPE is not set.
std::string DefaultTapeFile();

// TAPE, or the default file; for writing, a file's folder must exist.
WindowsTape FindTape(bool for_writing);

// A handle read as the tar reader asks: a filemark or the end of the data ends a tape file.
class HandleSource : public archive::ByteSource {
 public:
  HandleSource(void* handle, const std::string& shown) : handle_(handle), shown_(shown) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  void* handle_;
  const std::string& shown_;
};

// Whole records written to a handle; a failure throws with what to do.
class HandleSink : public archive::ByteSink {
 public:
  HandleSink(void* handle, const std::string& shown) : handle_(handle), shown_(shown) {}
  void Write(const char* data, std::size_t size) override;

 private:
  void* handle_;
  const std::string& shown_;
};

// An open tape file, shared for reading only while it is held, so that a second writer fails
// at once; for reading, whether a backup is being written to it meanwhile.
class HeldTapeFile : public OpenTapeFile {
 public:
  enum class Use { kWrite, kRead };
  HeldTapeFile(const WindowsTape& tape, Use use);
  ~HeldTapeFile() override;
  HeldTapeFile(const HeldTapeFile&) = delete;
  HeldTapeFile& operator=(const HeldTapeFile&) = delete;

  void* handle() const { return handle_; }
  bool created() const { return created_; }
  bool being_written() const { return being_written_; }
  void MoveTo(std::uint64_t offset);
  archive::TapeIndex Index() override;
  std::uint64_t Size() override;
  void CutBack(std::uint64_t length) override;

 private:
  const WindowsTape& tape_;
  void* handle_;
  bool created_ = false;
  bool being_written_ = false;
};

// One backup on its way to the tape. Made before the disk is read: it holds the tape, looks at
// what a file holds (refusing one that is no tape, or for /a ends in a damaged backup) and winds
// a tape drive to where the backup goes, so that all of that fails early.
class TapeWriter {
 public:
  TapeWriter(const WindowsTape& tape, bool append);
  ~TapeWriter();
  TapeWriter(const TapeWriter&) = delete;
  TapeWriter& operator=(const TapeWriter&) = delete;

  // Writes one backup (`write` fills the sink), reads it back and compares it with what
  // `staging` holds (the files `staged`). A failure puts the tape back as it was, or says what
  // is on it now.
  void Write(const std::function<void(archive::ByteSink&)>& write,
             const std::filesystem::path& staging, const FileSizes& staged,
             const std::string& label);

 private:
  void WriteToFile(const std::function<void(archive::ByteSink&)>& write,
                   const std::filesystem::path& staging, const FileSizes& staged,
                   const std::string& label);
  void WriteToDevice(const std::function<void(archive::ByteSink&)>& write,
                     const std::filesystem::path& staging, const FileSizes& staged,
                     const std::string& label);
  std::string Undo();

  WindowsTape tape_;
  bool append_;
  std::optional<HeldTapeFile> file_;
  archive::TapeIndex before_;  // what a tape file held at the look
  std::wstring fresh_;         // a new tape file, when a file starts over
  void* fresh_handle_;
  void* device_;
  std::uint64_t device_start_ = 0;  // the block where the backup starts on a tape drive
};

struct TapeContents {
  archive::TapeIndex index;
  bool being_written = false;
};

// What the tape holds: every archive, with what follows the complete ones.
TapeContents ReadTapeContents(const WindowsTape& tape);

// Tape file `file` (from 0) of a tape drive read with the archive reader, the drive rewound
// before and after.
void ReadTapeFile(const WindowsTape& tape, std::uint32_t file, const archive::MemberVisitor& visit);

}  // namespace tapefront::tape::windows
