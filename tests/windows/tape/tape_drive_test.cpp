// What the companion asks of a tape drive, through a fake of the Win32 tape calls: where a
// backup goes, the filemark after it, the way back after a failure, and the lines that tell the
// user what a drive's error means.
#include "tape/windows/tape_drive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "console/windows/win32.h"
#include "tape/failure.h"
#include "tape/windows/drive_reading.h"

namespace tapefront::tape::windows {
namespace {

// Records each call as text; a call named in `errors` fails with that code, once per entry.
class FakeTape : public TapeCalls {
 public:
  unsigned long Status() override { return Result("status"); }
  unsigned long Position(unsigned long method, std::uint64_t count) override {
    // Rewind and end of data have no placeholder, so snprintf ignores the count passed with them.
    // A method missing here makes at() throw std::out_of_range, which fails the test instead of
    // recording a wrong call.
    const std::map<unsigned long, const char*> names = {{TAPE_REWIND, "rewind"},
                                                        {TAPE_SPACE_END_OF_DATA, "end of data"},
                                                        {TAPE_LOGICAL_BLOCK, "block %llu"},
                                                        {TAPE_SPACE_FILEMARKS, "files %llu"}};
    // The longest text is "block " or "files " with a 20-digit count: 26 characters and the ending
    // NUL, which fit in 32.
    char call[32];
    std::snprintf(call, sizeof call, names.at(method), static_cast<unsigned long long>(count));
    return Result(call);
  }
  unsigned long Where(std::uint64_t& block) override {
    // The block is filled in before the result is looked up, so the caller gets it even when
    // "where" is set to fail.
    block = at;
    return Result("where");
  }
  unsigned long WriteFilemark() override { return Result("filemark"); }

  std::vector<std::string> calls;
  // Keys must match the recorded text exactly, count included: "block 42" fails only a move to
  // block 42. A multimap lets the same call fail several times.
  std::multimap<std::string, unsigned long> errors;
  // Set by the test alone: neither Position nor WriteFilemark moves it.
  std::uint64_t at = 0;

 private:
  unsigned long Result(const std::string& call) {
    // Recorded before the error lookup, so failed calls and their repeats show up in the list too.
    calls.push_back(call);
    const auto error = errors.find(call);
    if (error == errors.end()) return ERROR_SUCCESS;
    // Copied first because erase invalidates the iterator.
    const unsigned long code = error->second;
    errors.erase(error);
    return code;
  }
};

using Calls = std::vector<std::string>;

TEST(TapeDriveTest, ABackupGoesToTheEndOfTheDataWithAppendAndToTheStartWithout) {
  FakeTape appending;
  appending.at = 7;
  // The 7 can only come from "where", the one call that reports a block.
  EXPECT_EQ(PositionForBackup(appending, "\\\\.\\TAPE0", true), 7u);
  EXPECT_EQ(appending.calls, (Calls{"status", "end of data", "where"}));

  FakeTape starting_over;
  EXPECT_EQ(PositionForBackup(starting_over, "\\\\.\\TAPE0", false), 0u);
  EXPECT_EQ(starting_over.calls, (Calls{"status", "rewind", "where"}));
}

TEST(TapeDriveTest, AChangedTapeOrABusResetIsReportedOnceAndPassedOver) {
  FakeTape drive;
  drive.errors = {{"status", ERROR_MEDIA_CHANGED}, {"end of data", ERROR_BUS_RESET}};
  PositionForBackup(drive, "\\\\.\\TAPE0", true);
  // Each error is used up by the first call, so the repeat succeeds: two errors give two doubled
  // calls, and "where" stays single.
  EXPECT_EQ(drive.calls, (Calls{"status", "status", "end of data", "end of data", "where"}));
}

TEST(TapeDriveTest, EachBackupEndsWithAFilemarkAndIsReadBackFromItsStart) {
  FakeTape drive;
  EndBackup(drive, "\\\\.\\TAPE0", 42);
  EXPECT_EQ(drive.calls, (Calls{"filemark", "block 42"}));

  FakeTape failed;
  // The reverse order of EndBackup: the tape goes back to block 42 first, and the filemark then
  // ends the data there.
  EXPECT_TRUE(EndDataAt(failed, 42));
  EXPECT_EQ(failed.calls, (Calls{"block 42", "filemark"}));
  FakeTape stuck;
  stuck.errors = {{"block 42", ERROR_IO_DEVICE}};
  EXPECT_FALSE(EndDataAt(stuck, 42));
  // With the move failed the tape could be anywhere, so no filemark may follow.
  EXPECT_EQ(stuck.calls, (Calls{"block 42"}));
}

TEST(TapeDriveTest, ABackupIsReadFromItsOwnTapeFile) {
  FakeTape first;
  WindToFile(first, "\\\\.\\TAPE0", 0);
  EXPECT_EQ(first.calls, (Calls{"status", "rewind"}));
  FakeTape third;
  // Files count from 0, so file 2 lies behind two filemarks counted from the rewound start; file 0
  // needs the rewind alone.
  WindToFile(third, "\\\\.\\TAPE0", 2);
  EXPECT_EQ(third.calls, (Calls{"status", "rewind", "files 2"}));
  FakeTape short_tape;
  short_tape.errors = {{"files 2", ERROR_NO_DATA_DETECTED}};
  EXPECT_THROW(WindToFile(short_tape, "\\\\.\\TAPE0", 2), Failure);
}

TEST(TapeDriveTest, AFailingCallStopsWithALineThatSaysWhatToDo) {
  const struct {
    const char* call;
    unsigned long error;
    const char* says;
  } cases[] = {
      {"status", ERROR_NO_MEDIA_IN_DRIVE, "There is no tape in \\\\.\\TAPE0: insert one"},
      {"status", ERROR_NOT_READY, "There is no tape in \\\\.\\TAPE0: insert one"},
      {"end of data", ERROR_WRITE_PROTECT, "The tape in \\\\.\\TAPE0 is write-protected"},
      {"end of data", ERROR_NOT_SUPPORTED, "\\\\.\\TAPE0 cannot do what a backup needs"},
      {"where", ERROR_BUSY, "\\\\.\\TAPE0 is in use"},
      {"end of data", ERROR_IO_DEVICE, "The tape drive \\\\.\\TAPE0 failed ("},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.says);
    FakeTape drive;
    // There is one entry per case, so if the call were repeated it would succeed and the missing
    // exception would be noticed below.
    drive.errors = {{each.call, each.error}};
    try {
      PositionForBackup(drive, "\\\\.\\TAPE0", true);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      // rfind with position 0 can match only at the start, so this compares the beginning and
      // leaves the rest of the message open, such as what follows a "(".
      EXPECT_EQ(failure.message.rfind(each.says, 0), 0u) << failure.message;
    }
    EXPECT_EQ(drive.calls.back(), each.call);  // nothing asked of the drive after the failure
  }
  FakeTape full;
  // The tape can also run out at the closing filemark, after the data is written; that has to stop
  // the backup as well.
  full.errors = {{"filemark", ERROR_END_OF_MEDIA}};
  EXPECT_THROW(EndBackup(full, "\\\\.\\TAPE0", 0), Failure);
}

TEST(DriveErrorTest, EachErrorOfTheDiskGetsOneLineWithWhatToDo) {
  const struct {
    unsigned long error;
    const char* says;
  } cases[] = {
      {ERROR_NOT_READY, "Drive A: holds no disk: insert one and try again."},
      {ERROR_INVALID_DRIVE, "There is no drive A: on this computer: connect the floppy drive"},
      {ERROR_PATH_NOT_FOUND, "There is no drive A: on this computer"},
      {ERROR_CRC, "A sector of the disk in drive A: cannot be read ("},
      {ERROR_SECTOR_NOT_FOUND, "A sector of the disk in drive A: cannot be read ("},
      {ERROR_UNRECOGNIZED_MEDIA, "The disk in drive A: is no DOS disk ("},
      {ERROR_ACCESS_DENIED, "Drive A: may not be read by this user ("},
      {ERROR_IO_DEVICE, "Cannot read drive A: ("},
  };
  for (const auto& each : cases) {
    // ExplainDriveError returns its text instead of throwing, so the line can be checked directly.
    const std::string line = ExplainDriveError('A', each.error);
    EXPECT_EQ(line.rfind(each.says, 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.back(), '.') << line;
  }
}

}  // namespace
}  // namespace tapefront::tape::windows
