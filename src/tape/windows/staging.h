// The disk's files on their way to the tape, as the tar writer reads them from the staging
// folder (disk.h's StagingFolder, made in the user's temporary folder here).
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tape/archive/tar_writer.h"

namespace tapefront::tape::windows {

// The staged files for the writer; `on_file` gets each file's entry as its turn comes.
class StagedFiles : public archive::FileSource {
 public:
  StagedFiles(const std::filesystem::path& staging,
              std::function<void(const archive::ArchiveEntry&)> on_file)
      : staging_(staging), on_file_(std::move(on_file)) {}
  std::size_t Read(const archive::ArchiveEntry& entry, char* buffer, std::size_t size) override;

 private:
  const std::filesystem::path& staging_;
  std::function<void(const archive::ArchiveEntry&)> on_file_;
  std::string open_name_;
  std::ifstream open_;
};

}  // namespace tapefront::tape::windows
