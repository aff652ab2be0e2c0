// The disk side of a backup: mcopy into a staging folder, then the pattern applied.
#include "tape/disk.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "tape/failure.h"
#include "tape/tool.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool Says(const std::vector<std::string>& lines, std::string_view words) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(words) != line.npos; });
}

// Removes the files that do not match and the folders left empty by that.
void KeepMatching(const fs::path& folder, std::string_view pattern) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_directory()) {
      KeepMatching(entry.path(), pattern);
      if (fs::is_empty(entry.path())) fs::remove(entry.path());
    } else if (!MatchesPattern(entry.path().filename().string(), pattern)) {
      fs::remove(entry.path());
    }
  }
}

}  // namespace

StagingFolder::StagingFolder() {
  const char* temporary = std::getenv("TMPDIR");
  std::string folder = (fs::path(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") /
                        "tapefront-backup-XXXXXX")
                           .string();
  if (mkdtemp(folder.data()) == nullptr) {
    throw Failure{"Cannot make a staging folder in " + fs::path(folder).parent_path().string() +
                  ": " + std::error_code(errno, std::generic_category()).message() +
                  "; set TMPDIR to a folder you can write."};
  }
  path_ = folder;
}

StagingFolder::~StagingFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ExplainDiskFailure(char drive, const std::vector<std::string>& lines) {
  const std::string name = std::string(1, drive) + ":";
  const std::string setup =
      "in ~/.mtoolsrc with a line  drive " + std::string(1, Lower(drive)) +
      ": file=\"/path/to/floppy.img\"  naming a disk image or your floppy drive";
  const std::string said = lines.empty() ? "no message" : lines.front();
  if (Says(lines, "not supported"))
    return "Drive " + name + " is not set up: map it " + setup + ".";
  for (const std::string& line : lines) {
    if (line.rfind("Can't open ", 0) == 0) {
      return "Cannot read drive " + name + " (" + line.substr(11) + "): insert a disk, or map " +
             name + " " + setup + ".";
    }
  }
  if (Says(lines, "non DOS media")) {
    return "The disk in drive " + name + " is no DOS disk (" + said +
           "): insert a DOS disk, or check what ~/.mtoolsrc maps " + name + " to.";
  }
  return "Cannot read drive " + name + ": " + said;
}

std::vector<DiskFile> ReadDisk(const Arguments& arguments, const fs::path& staging) {
  const std::string mcopy = RequireTool("mcopy", "mtools");
  std::string source = std::string(1, Lower(arguments.drive)) + ":/";
  if (!arguments.folder.empty()) source += arguments.folder + "/";
  source += "*";  // every entry; DOS wildcards are applied below, as mtools' differ
  std::vector<std::string> argv = {mcopy, "-m", "-n", "-Q", "-b"};
  if (arguments.subfolders) argv.push_back("-s");
  argv.push_back(source);
  argv.push_back(staging.string() + "/");
  const ToolOutput copied = RunTool(argv);
  if (EndingSignal() != 0) throw Failure{"The backup was interrupted."};
  if (copied.status != 0) {
    const bool empty = copied.lines.size() == 1 && Says(copied.lines, "\" not found");
    if (!empty || copied.status > 128) {
      throw Failure{copied.status > 128 ? "Reading the disk was interrupted."
                                        : ExplainDiskFailure(arguments.drive, copied.lines)};
    }
  }
  if (!MatchesEveryFile(arguments.pattern)) KeepMatching(staging, arguments.pattern);

  std::vector<DiskFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(staging)) {
    if (entry.is_regular_file())
      files.push_back({entry.path().lexically_relative(staging).string(), entry.file_size()});
  }
  std::sort(files.begin(), files.end(),
            [](const DiskFile& a, const DiskFile& b) { return a.name < b.name; });
  if (files.empty()) {
    throw Failure{"No file on drive " + std::string(1, arguments.drive) + ": matches " +
                  arguments.pattern + (arguments.subfolders ? "" : " (use /s for subfolders)") +
                  "; nothing was backed up."};
  }
  return files;
}

}  // namespace tapefront::tape
