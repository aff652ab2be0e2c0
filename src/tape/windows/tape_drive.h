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
  virtual unsigned long Status() = 0;                                             // GetTapeStatus
  virtual unsigned long Position(unsigned long method, std::uint32_t count) = 0;  // SetTapePosition
  virtual unsigned long WriteFilemark() = 0;  // WriteTapemark, one
};

// The drive made ready and wound to where a backup goes: its end of data, or its start.
void PositionForBackup(TapeCalls& drive, const std::string& shown, bool append);
// After the backup's data: the filemark that ends it as a tape file.
void EndBackup(TapeCalls& drive, const std::string& shown);
// To the start of the tape, and on over `files` tape files.
void WindTo(TapeCalls& drive, const std::string& shown, std::uint32_t files);

// One line for a Win32 error met on the tape drive `shown`, with what to do.
std::string ExplainTapeError(const std::string& shown, unsigned long error);

// The Win32 tape functions on an open handle.
class Win32TapeCalls : public TapeCalls {
 public:
  explicit Win32TapeCalls(void* handle) : handle_(handle) {}
  unsigned long Status() override;
  unsigned long Position(unsigned long method, std::uint32_t count) override;
  unsigned long WriteFilemark() override;

 private:
  void* handle_;
};

}  // namespace tapefront::tape::windows
