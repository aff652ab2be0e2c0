// mcopy watched through the staging folder as it fills; mattrib and mlabel afterwards.
#include "tape/disk_reading.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "tape/display_text.h"
#include "tape/failure.h"
#include "tape/progress.h"
#include "tape/tool.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

namespace {

// The files in `staging` now, with their sizes so far.
FileSizes StagedFiles(const fs::path& staging) {
  FileSizes files;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(staging, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code size_error;
    const std::uintmax_t size = entry->file_size(size_error);
    if (!size_error) files[entry->path().lexically_relative(staging).string()] = size;
  }
  return files;
}

// Follows mcopy through the files it leaves in `staging`: the one that grew is being read.
class StagingWatch {
 public:
  StagingWatch(const fs::path& staging, ProgressLine& progress)
      : ticker_([this, &staging, &progress] {
          const FileSizes files = StagedFiles(staging);
          std::uintmax_t bytes = 0;
          for (const auto& [name, size] : files) {
            bytes += size;
            const auto before = seen_.find(name);
            if (before == seen_.end() || before->second != size) reading_ = name;
          }
          seen_ = files;
          progress.Update(DosPath(reading_), bytes);
        }) {}

 private:
  FileSizes seen_;
  std::string reading_;
  Ticker ticker_;  // last: it stops before what it uses goes
};

// What mtools says of a folder without an entry.
constexpr std::string_view kNotFound = "\" not found";

}  // namespace

bool NothingFound(const ToolOutput& ran) {
  return ran.status == 1 && std::any_of(ran.lines.begin(), ran.lines.end(), [](const auto& line) {
           return line.find(kNotFound) != std::string::npos;
         });
}

FileSizes ReadDiskShowingProgress(const Arguments& arguments, const fs::path& staging,
                                  std::uintmax_t needed) {
  ProgressLine progress("Reading", needed);
  const StagingWatch watch(staging, progress);
  return ReadDisk(arguments, staging, needed);
}

DiskDetails ReadDiskDetails(const Arguments& arguments, const fs::path& staging,
                            const std::optional<std::string>& label) {
  const std::string folder = MtoolsFolder(arguments.drive, arguments.folder);
  DiskDetails details;
  details.source = SourceWords(arguments);
  details.recorded = true;
  const ToolOutput listed = RunTool({RequireTool("mattrib", "mtools"), "-/", folder});
  if (!NothingFound(listed)) CheckMtools(listed, arguments.drive);
  for (auto& [name, letters] : ParseAttributeListing(listed.lines, folder)) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(staging / name, error)))
      details.attributes[name] = std::move(letters);
  }
  details.volume_label = label;
  return details;
}

std::optional<std::string> ReadVolumeLabel(char drive) {
  return ParseLabelLine(
      RunMtools({RequireTool("mlabel", "mtools"), "-s", std::string(1, drive) + ":"}, drive));
}

FileSizes ReadDiskToCompare(const Arguments& arguments, const fs::path& staging,
                            std::uintmax_t expected) {
  try {
    return ReadDiskShowingProgress(arguments, staging, expected);
  } catch (const Failure& failure) {
    if (failure.message.find(kNotFound) == std::string::npos) throw;
    return {};  // no file at all: each file of the backup is missing on the disk
  }
}

std::string MtoolsFolder(char drive, const std::string& folder) {
  return std::string(1, drive) + ":/" + (folder.empty() ? "" : folder + "/");
}

void CheckMtools(const ToolOutput& ran, char drive) {
  if (EndingSignal() != 0 || ran.status > 128) throw Failure{"Reading the disk was interrupted."};
  if (ran.status != 0) throw Failure{ExplainDiskFailure(drive, ran.lines)};
}

std::vector<std::string> RunMtools(const std::vector<std::string>& argv, char drive) {
  const ToolOutput ran = RunTool(argv);
  CheckMtools(ran, drive);
  return ran.lines;
}

}  // namespace tapefront::tape
