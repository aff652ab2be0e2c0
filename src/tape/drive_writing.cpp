// One mmd for the missing folders, one mcopy per folder and one mattrib per set of attributes:
// a handful of tool runs for a whole floppy.
#include "tape/drive_writing.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>

#include "tape/disk_reading.h"
#include "tape/failure.h"
#include "tape/message_text.h"
#include "tape/progress.h"
#include "tape/tool.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

using archive::MemberType;

// The attributes mcopy and mmd give what they make.
std::string Default(MemberType type) {
  // CopyToDrive compares the kept letters with these and runs mattrib only for entries that
  // differ.
  return type == MemberType::kFolder ? "" : "A";
}

// Names all four attributes, on or off, so the outcome does not depend on what the entry had
// before: "RA" gives +r -h -s +a.
std::vector<std::string> AttributeSwitches(const std::string& letters) {
  std::vector<std::string> switches;
  for (const char letter : std::string("RHSA")) {
    const bool on = letters.find(letter) != std::string::npos;
    switches.push_back(std::string(on ? "+" : "-") +
                       static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
  }
  return switches;
}

// Runs an mtools program that writes to the disk; a failure says what stays on it.
void WriteWith(const std::vector<std::string>& argv, char drive) {
  const ToolOutput ran = RunTool(argv);
  // A run that succeeded still counts as failed once an ending signal has come, so that no further
  // tool is started after it.
  if (ran.status == 0 && EndingSignal() == 0) return;
  const std::string said = ran.lines.empty() ? "no message" : ran.lines.front();
  throw Failure{"Writing to drive " + std::string(1, drive) + ": failed (" + said +
                "); what was restored before stays on the disk."};
}

}  // namespace

// Lists the whole disk by full path, where a trailing slash marks a folder. Names are stored in
// upper case because DOS takes "a.txt" and "A.TXT" as one name; look them up the same way.
DriveContents ReadDriveContents(char drive) {
  const std::string root = MtoolsFolder(drive, "");
  const ToolOutput listed = RunTool({RequireTool("mdir", "mtools"), "-/", "-a", "-b", root});
  // On a disk without entries mdir ends with an error, which here means an empty result and must
  // not reach CheckMtools.
  const bool empty = NothingFound(listed);
  if (!empty) CheckMtools(listed, drive);
  DriveContents contents;
  for (const std::string& line : empty ? std::vector<std::string>{} : listed.lines) {
    if (line.rfind(root, 0) != 0) continue;
    std::string name = line.substr(root.size());
    const bool folder = !name.empty() && name.back() == '/';
    if (folder) name.pop_back();
    if (!name.empty())
      contents.entries[UpperCase(name)] = folder ? Existing::kFolder : Existing::kFile;
  }
  contents.label = ReadVolumeLabel(drive);
  return contents;
}

// Sorts the plan into groups first, then runs the tools in a fixed order: folders, files,
// attributes, label. mcopy needs its target folder and mattrib needs the entry to exist. A failing
// run throws and ends the sequence, leaving what earlier runs wrote.
void CopyToDrive(char drive, const fs::path& staging, const RestorePlan& plan,
                 const DriveContents& before, const DiskDetails& details, bool overwrite) {
  const std::string root = MtoolsFolder(drive, "");
  // By the name in upper case: "d" and "D/X" in a backup are one folder on a DOS disk.
  std::map<std::string, std::string> missing_folders;
  std::map<std::string, std::vector<std::string>> files_by_folder;
  std::map<std::string, std::vector<std::string>> names_by_attributes;
  for (const PlannedEntry& entry : plan.entries) {
    const bool folder = entry.member.type == MemberType::kFolder;
    // Climbs from the entry to the root, so folders the backup does not list are made too:
    // "A/B/X.TXT" asks for "A/B" and then "A".
    for (std::string up = folder ? entry.name : FolderOf(entry.name); !up.empty();
         up = FolderOf(up)) {
      // emplace keeps the first spelling met, so a second one in other case does not ask mmd for
      // the same folder again.
      if (before.entries.count(UpperCase(up)) == 0) missing_folders.emplace(UpperCase(up), up);
    }
    if (!folder) files_by_folder[FolderOf(entry.name)].push_back((staging / entry.name).string());
    // An entry with no recorded attributes is left with what mcopy or mmd gave it.
    const auto kept = details.attributes.find(entry.name);
    if (kept != details.attributes.end() && kept->second != Default(entry.member.type))
      names_by_attributes[kept->second].push_back(root + entry.name);
  }
  if (!missing_folders.empty()) {
    std::vector<std::string> folders;
    for (const auto& [upper, folder] : missing_folders) folders.push_back(folder);
    const auto depth = [](const std::string& name) {
      return std::count(name.begin(), name.end(), '/');
    };
    // mmd makes the folders in the order given, so a parent must come before its children: "A" has
    // no slash, "A/B" has one.
    std::stable_sort(
        folders.begin(), folders.end(),
        [&](const std::string& a, const std::string& b) { return depth(a) < depth(b); });
    std::vector<std::string> mmd = {RequireTool("mmd", "mtools")};
    for (const std::string& folder : folders) mmd.push_back(root + folder);
    WriteWith(mmd, drive);
  }
  {
    // mcopy says nothing while it writes: the line moves a folder at a time.
    std::vector<std::string> folders;
    std::vector<std::uintmax_t> done_before;  // the bytes of the folders before each
    std::uintmax_t total = 0;
    for (const auto& [folder, files] : files_by_folder) {
      folders.push_back(DosName(drive, folder.empty() ? "" : folder + "/"));
      done_before.push_back(total);
      // file_size throws when a planned file is not in staging, which happens here before the
      // first mcopy.
      for (const std::string& file : files) total += fs::file_size(file);
    }
    ProgressLine progress("Writing", total);
    std::atomic<std::size_t> writing{0};
    // The callback reads `folders` and `done_before` while the loop below copies; both are
    // complete by now and must not change any more. Only `writing` moves, hence the atomic.
    const Ticker ticker([&] {
      const std::size_t at = writing;
      // After the last folder `writing` equals the number of folders, one past the end.
      if (at < folders.size()) progress.Update(folders[at], done_before[at]);
    });
    // Walks the same map as the loop that filled `folders`, so `writing` is the index of the
    // folder being copied.
    for (auto& [folder, files] : files_by_folder) {
      // -m keeps the files' dates and -Q stops at the first file that fails.
      std::vector<std::string> mcopy = {RequireTool("mcopy", "mtools"), "-m", "-Q"};
      if (overwrite) mcopy.insert(mcopy.end(), {"-D", "o"});
      mcopy.insert(mcopy.end(), files.begin(), files.end());
      mcopy.push_back(root + (folder.empty() ? "" : folder + "/"));
      WriteWith(mcopy, drive);
      ++writing;
    }
  }
  for (auto& [letters, names] : names_by_attributes) {
    std::vector<std::string> mattrib = {RequireTool("mattrib", "mtools")};
    for (std::string& on_off : AttributeSwitches(letters)) mattrib.push_back(on_off);
    mattrib.insert(mattrib.end(), names.begin(), names.end());
    WriteWith(mattrib, drive);
  }
  // A label already on the disk gives way only with `overwrite`: "GAMES" stays against a kept
  // "WORK" without it and becomes "WORK" with it. A disk without a label takes the kept one, and
  // an equal label is not written again.
  if (details.volume_label && (!before.label || overwrite) && before.label != details.volume_label)
    WriteWith(
        {RequireTool("mlabel", "mtools"), std::string(1, drive) + ":" + *details.volume_label},
        drive);
}

}  // namespace tapefront::tape
