// REPAIR of a tape file, one code for every platform: the file's own calls come through
// OpenTapeFile, which each platform implements on its open, locked tape file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tape/archive/tape_index.h"

namespace tapefront::tape {

class OpenTapeFile {
 public:
  virtual ~OpenTapeFile() = default;
  virtual archive::TapeIndex Index() = 0;
  virtual std::uint64_t Size() = 0;
  // Cuts the file back to `length`; throws a Failure with what failed.
  virtual void CutBack(std::uint64_t length) = 0;
};

// Cuts `file` (TAPE=`path`) back to the end of its last complete backup, after `confirm` agreed
// to what is dropped; returns what was done.
std::string RepairTapeFile(const std::string& path, OpenTapeFile& file,
                           const std::function<bool(const std::string&)>& confirm);

// What REPAIR says of a tape device, and of a tape file not made yet.
std::string NoRepairOnDevice(const std::string& path);
std::string NoTapeFileToRepair(const std::string& path);

}  // namespace tapefront::tape
