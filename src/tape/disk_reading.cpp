// mcopy watched through the staging folder as it fills; mattrib and mlabel afterwards.
#include "tape/disk_reading.h"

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

}  // namespace

FileSizes ReadDiskShowingProgress(const Arguments& arguments, const fs::path& staging,
                                  std::uintmax_t needed) {
  ProgressLine progress("Reading", needed);
  const StagingWatch watch(staging, progress);
  return ReadDisk(arguments, staging, needed);
}

DiskDetails ReadDiskDetails(const Arguments& arguments, const fs::path& staging) {
  const std::string folder = MtoolsFolder(arguments.drive, arguments.folder);
  DiskDetails details;
  details.source = SourceWords(arguments);
  details.recorded = true;
  const std::vector<std::string> listed =
      RunMtools({RequireTool("mattrib", "mtools"), "-/", folder}, arguments.drive);
  for (auto& [name, letters] : ParseAttributeListing(listed, folder)) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(staging / name, error)))
      details.attributes[name] = std::move(letters);
  }
  details.volume_label = ParseLabelLine(
      RunMtools({RequireTool("mlabel", "mtools"), "-s", std::string(1, arguments.drive) + ":"},
                arguments.drive));
  return details;
}

FileSizes ReadWholeDisk(const Arguments& arguments, const fs::path& staging) {
  DiskDirectory directory;
  const FileSizes chosen = ListDisk(arguments, directory);
  std::uintmax_t needed = 0;
  for (const auto& file : chosen) needed += file.second;
  const FileSizes staged = ReadDiskShowingProgress(arguments, staging, needed);
  const DiskCheck check = CheckStaged(directory, chosen, staged, arguments.subfolders);
  if (!check.whole()) throw Failure{DescribeUnread(arguments.drive, check, false)};
  return staged;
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
