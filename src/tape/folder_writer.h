// Writing planned members into a folder without ever following a link: each folder on the way
// is opened relative to the one above it with O_NOFOLLOW, and each file is written under a
// temporary name and renamed into place, so that a cut restore leaves no half file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tape/archive/tape_index.h"
#include "tape/restore_plan.h"

namespace tapefront::tape {

class FolderWriter {
 public:
  // `root` must exist. With `overwrite`, files already there are replaced.
  FolderWriter(const std::filesystem::path& root, bool overwrite);
  ~FolderWriter();
  FolderWriter(const FolderWriter&) = delete;
  FolderWriter& operator=(const FolderWriter&) = delete;

  // Writes `entry` with its data; `on_bytes` gets the bytes written so far as they go.
  void Write(const PlannedEntry& entry, archive::MemberData& data,
             const std::function<void(std::uint64_t)>& on_bytes);
  // Gives the folders their dates, once nothing is written in them any more.
  void Finish();

 private:
  int OpenFolder(const std::string& folder);  // created when missing; the caller closes it

  std::filesystem::path root_path_;
  int root_ = -1;
  bool overwrite_;
  std::vector<std::pair<std::string, archive::Member>> folders_;
};

// Whether a folder restored into holds only names a DOS disk can hold: on Windows, whose file
// systems refuse the same characters and read a backslash as a folder's end.
extern const bool kFoldersTakeDosNamesOnly;

// What `root` holds at `name`, links not followed.
Existing LookInFolder(const std::filesystem::path& root, const std::string& name);

}  // namespace tapefront::tape
