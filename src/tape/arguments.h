// The companion's words: BACKUP with its source and switches, LIST, REPAIR, and the usage text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tapefront::tape {

enum class Command { kBackup, kList, kRepair, kHelp, kDir, kRestore, kVerify };

struct Arguments {
  Command command = Command::kHelp;
  char drive = 'A';    // upper case
  std::string folder;  // below the disk's root, '/' between folders, empty for the root
  std::string pattern = "*.*";
  bool subfolders = false;     // /s
  bool append = false;         // /a
  bool partial = false;        // /p: a failing disk, backed up as far as it reads
  std::string label;           // /T=, bytes as given
  int backup_number = 0;       // DIR, RESTORE, VERIFY: as LIST counts, from 1; 0 for the last
  std::string target;          // RESTORE: the folder, empty when the target is the disk in `drive`
  bool overwrite = false;      // RESTORE /o
  bool pattern_given = false;  // RESTORE of a part of the backup only
};

struct ParsedArguments {
  std::optional<Arguments> arguments;
  std::string error;  // what is wrong, when `arguments` is empty
};

inline constexpr int kLongestLabel = 40;

// `words` are the arguments after the program's name.
ParsedArguments ParseArguments(const std::vector<std::string>& words);

// Whether a DOS file name matches a DOS wildcard pattern: '*' and '?' in the name and in the
// extension, letters in any case, "*.*" matching names without an extension too.
bool MatchesPattern(std::string_view name, std::string_view pattern);

bool MatchesEveryFile(std::string_view pattern);

// "DOCS\*.TXT" (after the drive) into `folder` and `pattern`: '/' works as '\' does, a leading
// one is dropped, and no pattern means every file.
void SetFolderAndPattern(std::string path, Arguments& arguments);

// The words and switches; each platform adds where it finds the disk and the tape.
extern const char kUsage[];

}  // namespace tapefront::tape
