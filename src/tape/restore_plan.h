// Which members of a backup a restore writes, decided before anything is written: every name
// from the tape is checked (it is outside input), and so is what the target holds already.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tape/archive/tape_index.h"

namespace tapefront::tape {

// The part of a backup wanted: a folder of it (empty for its root), a DOS wildcard pattern for
// the files, and whether the folders below it count. `everything` ignores the rest.
struct Selection {
  bool everything = true;
  std::string folder;
  std::string pattern = "*.*";
  bool subfolders = false;
};

// What the target holds at a name already; a link is kOther and is never followed.
enum class Existing { kNothing, kFile, kFolder, kOther };

struct PlannedEntry {
  std::string name;  // clean: relative, '/' between folders, no "." or ".."
  archive::Member member;
  std::string link;  // a link's target, clean for a hard link
};

struct RestorePlan {
  std::vector<PlannedEntry> entries;  // in the backup's order
  std::vector<std::string> refused;   // "NAME: why", the name made visible
  std::vector<std::string> existing;  // files in the target that would be overwritten
};

struct PlanOptions {
  bool overwrite = false;  // /o
  bool to_drive = false;   // a DOS disk: no links, no names mtools would read as paths
};

RestorePlan PlanRestore(const archive::Backup& backup, const Selection& selection,
                        const PlanOptions& options,
                        const std::function<Existing(const std::string& name)>& look);

// The folder part of a clean name ("" at the root), and the name in upper case, as DOS compares
// names.
std::string FolderOf(const std::string& name);
std::string UpperCase(std::string name);

// `name` relative and clean, or empty when it must be refused (`why` then says why); "." and
// "./" give "." (the backup's own root).
std::string CleanName(const std::string& name, std::string& why);

}  // namespace tapefront::tape
