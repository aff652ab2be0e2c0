// A tape drive (\\.\TAPE0) through the Win32 tape functions, behind a seam so that what is asked
// of the drive is tested without one. Each backup is one tape file: the drive is wound to the end
// of the data for /a or to the start without it, and a filemark ends each backup.
#pragma once

#include <cstdint>
#include <string>

namespace tapefront::tape::windows {

// The calls made on an open tape drive, each giving the Win32 error code (0 for success).
class TapeCalls {
 public:
  virtual ~TapeCalls() = default;
  virtual unsigned long Status() = 0;  // GetTapeStatus
  // SetTapePosition: TAPE_REWIND, TAPE_SPACE_END_OF_DATA, TAPE_LOGICAL_BLOCK `count`, ...
  virtual unsigned long Position(unsigned long method, std::uint64_t count) = 0;
  virtual unsigned long Where(std::uint64_t& block) = 0;  // GetTapePosition, logical
  virtual unsigned long WriteFilemark() = 0;              // WriteTapemark, one
};

// The drive made ready and wound to where a backup goes: its end of data, or its start. Gives
// the block where the backup starts.
std::uint64_t PositionForBackup(TapeCalls& drive, const std::string& shown, bool append);
// After the backup's data: the filemark that ends it as a tape file, then back to its start for
// the read-back.
void EndBackup(TapeCalls& drive, const std::string& shown, std::uint64_t start);
// After a failure: a filemark where the backup began, so that the tape's data ends there again.
// Whether that worked.
bool EndDataAt(TapeCalls& drive, std::uint64_t start);
// To the start of the tape.
void Rewind(TapeCalls& drive, const std::string& shown);
// To the start of tape file `file` (from 0): rewound, then on over `file` filemarks.
void WindToFile(TapeCalls& drive, const std::string& shown, std::uint32_t file);

// One line for a Win32 error met on the tape drive `shown`, with what to do.
std::string ExplainTapeError(const std::string& shown, unsigned long error);

// The Win32 tape functions on an open handle.
class Win32TapeCalls : public TapeCalls {
 public:
  explicit Win32TapeCalls(void* handle) : handle_(handle) {}
  unsigned long Status() override;
  unsigned long Position(unsigned long method, std::uint64_t count) override;
  unsigned long Where(std::uint64_t& block) override;
  unsigned long WriteFilemark() override;

 private:
  void* handle_;
};

}  // namespace tapefront::tape::windows
