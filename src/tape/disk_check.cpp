// mdir prints one entry a line: the 8.3 name in 12 columns, the size or <DIR>, the date, the time
// and the long name, if any; each folder's entries follow a "Directory for A:/FOLDER" line.
#include "tape/disk_check.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "tape/disk_details.h"
#include "tape/message_text.h"

namespace tapefront::tape {
namespace {

constexpr std::size_t kNamesShown = 8;

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Text of spaces only must end here, as substr would throw on npos.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool AllDigits(std::string_view text) {
  // all_of is true for an empty range, so empty text is refused separately.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

// "A:/DOCS/OLD" below "DOCS" is "OLD"; a folder outside `start` gives false.
bool BelowStart(std::string path, std::string_view start, std::string& below) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  // With the disk's root as the start, every folder is inside and keeps its whole path.
  if (start.empty()) {
    below = path;
    return true;
  }
  // The start folder itself is inside, with an empty path below it.
  if (path == start) {
    below.clear();
    return true;
  }
  // The character after the start must be '/': DOCS2/OLD is not below DOCS, although it begins
  // with the same letters.
  if (path.size() > start.size() && path.compare(0, start.size(), start) == 0 &&
      path[start.size()] == '/') {
    below = path.substr(start.size() + 1);
    return true;
  }
  return false;
}

// Where character `column` of an mdir line starts: short names come in the locale's character
// set, and a UTF-8 character takes one column but several bytes. npos past the line's end.
std::size_t ColumnOffset(std::string_view line, std::size_t column) {
  // Steps one character per column. When a name holds one two-byte letter, such as C3 89, column 9
  // starts at byte 10.
  std::size_t at = 0;
  for (; column > 0 && at < line.size(); --column) {
    const auto lead = static_cast<unsigned char>(line[at]);
    // The ranges are the lead bytes of two, three and four byte UTF-8 characters; other bytes
    // count as one.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 1;
    std::size_t next = at + 1;
    while (next < at + length && next < line.size() &&
           (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80)
      ++next;
    at = next == at + length ? next : at + 1;  // not UTF-8: one byte, one column
  }
  return column == 0 && at < line.size() ? at : std::string_view::npos;
}

}  // namespace

// Reads the lines in order, with the last heading deciding which folder the entries belong to.
// Entries under a heading outside start are passed over, and paths are kept relative to start,
// with '/' between folders.
DiskDirectory ParseDirectoryListing(const std::vector<std::string>& lines, std::string_view start) {
  DiskDirectory directory;
  std::string start_folder = Trimmed(start);
  bool inside = false;
  std::string folder;
  for (const std::string& line : lines) {
    if (const auto label = ParseLabelLine({line})) directory.volume_label = label;
    constexpr std::string_view kHeading = "Directory for ";
    if (line.rfind(kHeading, 0) == 0) {
      const std::size_t colon = line.find(':');
      std::string path = colon == std::string::npos ? "" : line.substr(colon + 1);
      while (!path.empty() && path.front() == '/') path.erase(0, 1);
      inside = BelowStart(path, start_folder, folder);
      // Having a heading of its own marks a folder as read; CheckStaged compares this set with the
      // folders seen as entries. The start folder goes in as an empty name.
      if (inside) directory.walked.insert(folder);
      continue;
    }
    if (!inside) continue;
    // Columns 0 to 7 hold the name, 8 a blank and 9 to 11 the extension: "README   TXT" gives
    // README and TXT.
    const std::size_t extension_at = ColumnOffset(line, 9), fields_at = ColumnOffset(line, 12);
    // The length test must come first: a line that reaches column 12 also has a column 9, so the
    // index is then valid.
    if (fields_at == std::string_view::npos || line[extension_at - 1] != ' ') continue;
    const std::string base = Trimmed(std::string_view(line).substr(0, extension_at - 1));
    const std::string extension =
        Trimmed(std::string_view(line).substr(extension_at, fields_at - extension_at));
    std::istringstream fields(line.substr(fields_at));
    std::string size, date, time;
    if (base.empty() || !(fields >> size >> date >> time)) continue;
    // Blank and summary lines are told from entries by their shape: a size of digits or <DIR>,
    // then a date with a separator.
    if ((size != "<DIR>" && !AllDigits(size)) || date.find_first_of("-/.") == std::string::npos)
      continue;
    std::string rest;
    std::getline(fields, rest);
    // What follows the time is two blanks and the long name, so "  Long name.txt" gives "Long
    // name.txt". With two characters or fewer there is no long name, and the 8.3 name is put
    // together without a dot when it has no extension.
    std::string name = rest.size() > 2     ? rest.substr(2)
                       : extension.empty() ? base
                                           : base + "." + extension;
    // A subfolder's links to itself and its parent are not entries to back up.
    if (name == "." || name == "..") continue;
    const std::string path = folder.empty() ? name : folder + "/" + name;
    if (size == "<DIR>")
      directory.folders.insert(path);
    else
      directory.files[path] = std::stoull(size);
  }
  return directory;
}

FileSizes ChosenFiles(const DiskDirectory& directory, const Arguments& arguments) {
  FileSizes chosen;
  for (const auto& [path, size] : directory.files) {
    // A slash means the file lies in a subfolder, which counts only with /s. The pattern is tried
    // on the last part of the path, so *.TXT matches OLD/A.TXT.
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && !arguments.subfolders) continue;
    if (MatchesPattern(slash == std::string::npos ? path : path.substr(slash + 1),
                       arguments.pattern))
      chosen[path] = size;
  }
  return chosen;
}

// Compares what the directory promised with what arrived, by path and size; files staged but not
// chosen are not looked at.
DiskCheck CheckStaged(const DiskDirectory& directory, const FileSizes& chosen,
                      const FileSizes& staged, bool subfolders) {
  DiskCheck check;
  for (const auto& [path, size] : chosen) {
    const auto read = staged.find(path);
    const std::uintmax_t got = read == staged.end() ? 0 : read->second;
    // The missing file is tested by itself because an empty one has size 0 and got is 0 too, so
    // the sizes alone would agree.
    if (read == staged.end() || got != size) check.short_files.push_back({path, got, size});
  }
  // Without /s mdir is not asked to enter subfolders, so a missing heading would mean nothing.
  if (subfolders) {
    for (const std::string& folder : directory.folders) {
      // Listed as an entry but without a heading of its own, so its contents were not listed.
      if (directory.walked.count(folder) == 0) check.unread_folders.push_back(folder);
    }
  }
  return check;
}

// The flag changes only the ending: either the files were left out, or nothing was written and /p
// is offered.
std::string DescribeUnread(char drive, const DiskCheck& check, bool partial_allowed) {
  std::string text = "The disk in drive " + std::string(1, drive) + ": could not be read whole: ";
  std::size_t shown = 0;
  for (const Shortfall& file : check.short_files) {
    if (shown++ == kNamesShown) break;
    text += DosName(drive, file.name) + " (" + Bytes(file.read) + " of " + Bytes(file.size) +
            " read); ";
  }
  for (const std::string& folder : check.unread_folders) {
    if (shown++ == kNamesShown) break;
    text += "the folder " + DosName(drive, folder) + " (not readable); ";
  }
  const std::size_t all = check.short_files.size() + check.unread_folders.size();
  if (all > kNamesShown) text += "and " + std::to_string(all - kNamesShown) + " more; ";
  if (partial_allowed) {
    return text + "these were left out and the backup is marked incomplete.";
  }
  return text +
         "nothing was written to the tape. Copy the disk again, or, for a failing disk, back up "
         "what it still reads with /p (the backup is then marked incomplete).";
}

std::string IncompleteNote(const DiskCheck& check, std::size_t chosen_files) {
  // Two short files of ten and one folder give "2 of 10 files could not be read whole and 1 folder
  // could not be read". The file count stands even when it is 0.
  std::string note = std::to_string(check.short_files.size()) + " of " +
                     std::to_string(chosen_files) + " files could not be read whole";
  if (!check.unread_folders.empty())
    note += " and " + std::to_string(check.unread_folders.size()) +
            (check.unread_folders.size() == 1 ? " folder" : " folders") + " could not be read";
  return note;
}

}  // namespace tapefront::tape
