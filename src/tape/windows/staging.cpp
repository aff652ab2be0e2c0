// The staging folder of disk.h in the user's temporary folder, and the files staged in it.
#include "tape/windows/staging.h"

#include <system_error>

#include "console/windows/win32.h"
#include "tape/disk.h"
#include "tape/failure.h"
#include "tape/utf8_path.h"
#include "tape/windows/win32_text.h"

namespace tapefront::tape {
namespace fs = std::filesystem;

// Gives each run a staging folder of its own, named after the process, and removes it with all its
// contents on destruction. StagedFiles then hands the files in it to the archive writer piece by
// piece, keeping one file open at a time.
StagingFolder::StagingFolder() {
  wchar_t temporary[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
  const fs::path folder = length > 0 ? fs::path(temporary) : fs::current_path();
  for (unsigned attempt = 0;; ++attempt) {
    const fs::path candidate =
        folder / (L"tapefront-backup-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(attempt));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    const DWORD error = GetLastError();
    // Only a taken name leads to the next number, from 0 up to 100; other errors fail at once.
    if (error != ERROR_ALREADY_EXISTS || attempt == 100) {
      throw Failure{"Cannot make a staging folder in " + windows::Narrow(folder.native()) + " (" +
                    windows::SystemMessage(error) + "): set TEMP to a folder you can write."};
    }
  }
}

// The error code overload keeps remove_all from throwing out of a destructor.
StagingFolder::~StagingFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace windows {

std::size_t StagedFiles::Read(const archive::ArchiveEntry& entry, char* buffer, std::size_t size) {
  // A change of name opens the next file and reports it once; further calls read on from where the
  // last stopped. The pieces of a file must therefore be asked for in a row.
  if (open_name_ != entry.name || !open_.is_open()) {
    open_.close();
    open_.clear();
    open_.open(staging_ / Utf8Path(entry.name), std::ios::binary);
    open_name_ = entry.name;
    if (on_file_) on_file_(entry);
  }
  open_.read(buffer, static_cast<std::streamsize>(size));
  // The last piece is shorter than size, and at the end the count is 0.
  return static_cast<std::size_t>(open_.gcount());
}

}  // namespace windows
}  // namespace tapefront::tape
