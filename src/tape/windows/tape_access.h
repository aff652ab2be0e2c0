// The tape on Windows: TAPE names a file or a tape drive (\\.\TAPE0); without it, a file in the
// user's documents folder. Backups are written and read through the shared tar writer and
// reader over Win32 handles.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tape/archive/tape_index.h"
#include "tape/archive/tar_writer.h"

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

// An open tape, held for the whole run: a second writer fails at once. Made before the disk is
// read, so that a tape that cannot be written fails early; a file is looked at before /a.
class TapeWriter {
 public:
  TapeWriter(const WindowsTape& tape, bool append);
  ~TapeWriter();
  TapeWriter(const TapeWriter&) = delete;
  TapeWriter& operator=(const TapeWriter&) = delete;

  // Writes one backup (`write` fills the sink). A failure leaves the backups that were on the
  // tape as they were; on a tape drive it says what is on the tape now.
  void Write(const std::function<void(archive::ByteSink&)>& write);

 private:
  WindowsTape tape_;
  bool append_;
  void* handle_;
  bool created_ = false;
  std::uint64_t start_ = 0;  // where the backup goes in a file
};

// What the tape holds: every archive, with what follows the complete ones.
archive::TapeIndex IndexWholeTape(const WindowsTape& tape);

}  // namespace tapefront::tape::windows
