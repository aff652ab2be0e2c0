// Whether the disk was read whole: the sizes its directory gives against the files staged. Plain
// C++ on text and numbers, shared by every build of the companion.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tape/arguments.h"

namespace tapefront::tape {

using FileSizes = std::map<std::string, std::uintmax_t>;  // '/' between folders

// What the disk's directory says, below the folder being backed up.
struct DiskDirectory {
  FileSizes files;
  std::set<std::string> folders;  // listed as entries
  std::set<std::string> walked;   // whose own entries were listed; "" is the folder itself
  std::optional<std::string> volume_label;  // the disk's own, from the listing's heading
};

// From the lines of `mdir -a` (with -/ for every subfolder) of the folder `start`.
DiskDirectory ParseDirectoryListing(const std::vector<std::string>& lines, std::string_view start);

// The files of `directory` that `arguments` asks for.
FileSizes ChosenFiles(const DiskDirectory& directory, const Arguments& arguments);

struct Shortfall {
  std::string name;
  std::uintmax_t read = 0;  // bytes staged; 0 as well for a file not staged at all
  std::uintmax_t size = 0;  // as the directory gives it
};

struct DiskCheck {
  std::vector<Shortfall> short_files;
  std::vector<std::string> unread_folders;
  bool whole() const { return short_files.empty() && unread_folders.empty(); }
};

DiskCheck CheckStaged(const DiskDirectory& directory, const FileSizes& chosen,
                      const FileSizes& staged, bool subfolders);

// The failure for a disk not read whole, naming the files and folders concerned.
std::string DescribeUnread(char drive, const DiskCheck& check, bool partial_allowed);

// The record that marks a backup written with /p, e.g. "3 of 29 files could not be read whole".
std::string IncompleteNote(const DiskCheck& check, std::size_t chosen_files);

}  // namespace tapefront::tape
