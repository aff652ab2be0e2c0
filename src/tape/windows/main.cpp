// TAPE.EXE for Windows: the disk read through its drive letter, the tape a file or a tape drive,
// the archive written and read by the project's own tar writer and reader.
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "console/windows/win32.h"
#include "tape/arguments.h"
#include "tape/failure.h"
#include "tape/windows/drive_reading.h"
#include "tape/windows/staging.h"
#include "tape/windows/tape_access.h"
#include "tape/windows/win32_text.h"

namespace tapefront::tape::windows {
namespace {

std::string Where() {
  return "The disk is read through its drive letter; the tape is %TAPE%: a file, or a tape\n"
         "drive such as \\\\.\\TAPE0. Without TAPE the backups go to the file\n" +
         DefaultTapeFile() + ".\n";
}

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

std::string DosName(char drive, const std::string& name) {
  std::string dos = std::string(1, drive) + ":\\" + name;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

// The front end rebuilds its screen as soon as a backup succeeded: let the user read it first.
void WaitForEnter() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) return;
  std::cout << "Press Enter to continue." << std::flush;
  std::string ignored;
  std::getline(std::cin, ignored);
}

// Fails naming the files the disk gave fewer bytes of than its directory says.
void CheckReadWhole(char drive, const DiskContents& contents,
                    const std::map<std::string, std::uint64_t>& staged) {
  std::string short_files;
  int count = 0;
  for (const DiskEntry& entry : contents.entries) {
    if (entry.folder || staged.at(entry.name) == entry.size) continue;
    if (++count <= 3) {
      short_files += (count > 1 ? ", " : "") + DosName(drive, entry.name) + " (" +
                     std::to_string(staged.at(entry.name)) + " of " + std::to_string(entry.size) +
                     " bytes)";
    }
  }
  if (count == 0) return;
  if (count > 3) short_files += " and " + std::to_string(count - 3) + " more";
  throw Failure{"The disk in drive " + std::string(1, drive) +
                ": could not be read whole: " + short_files + "; nothing was written."};
}

void Backup(const Arguments& arguments) {
  const WindowsTape tape = FindTape(true);
  TapeWriter writer(tape, arguments.append);  // a tape that cannot be written fails first
  std::cout << "Reading drive " << arguments.drive << ": ..." << std::endl;
  const DiskContents contents = ReadDiskContents(arguments);
  std::vector<archive::ArchiveEntry> entries;
  std::uint64_t bytes = 0;
  std::size_t files = 0;
  for (const DiskEntry& entry : contents.entries) {
    entries.push_back({entry.name, entry.folder, entry.size, entry.mtime, entry.mtime_nanoseconds,
                       entry.folder ? 0755u : 0644u});
    if (entry.folder) continue;
    ++files;
    bytes += entry.size;
  }
  if (files == 0) {
    throw Failure{"No file on the disk in drive " + std::string(1, arguments.drive) + ": matches " +
                  arguments.pattern + ": nothing was written."};
  }
  const StagingFolder staging;
  CheckReadWhole(arguments.drive, contents, StageFiles(arguments, contents, staging.path()));

  std::cout << "Writing to " << tape.shown << (arguments.append ? " after the backups on it" : "")
            << ":" << std::endl;
  std::size_t shown = 0;  // the entries told so far
  const auto tell_up_to = [&](std::size_t end) {
    for (; shown < end; ++shown) {
      const archive::ArchiveEntry& entry = entries[shown];
      if (entry.folder) continue;
      std::printf("  %-56s %10ju\n", DosName(arguments.drive, entry.name).c_str(),
                  static_cast<std::uintmax_t>(entry.size));
    }
    std::fflush(stdout);
  };
  StagedFiles staged(staging.path(), [&](const archive::ArchiveEntry& entry) {
    tell_up_to(static_cast<std::size_t>(&entry - entries.data()) + 1);
  });
  const archive::ArchiveLabel label{
      arguments.label, static_cast<std::int64_t>(std::time(nullptr)), {}};
  writer.Write([&](archive::ByteSink& sink) {
    archive::WriteArchive(sink, label, entries, staged);
    tell_up_to(entries.size());
  });
  std::cout << files << (files == 1 ? " file, " : " files, ") << Megabytes(bytes)
            << " backed up to " << tape.shown << " as \"" << arguments.label << "\"." << std::endl;
}

void BackupAndWait(const Arguments& arguments) {
  Backup(arguments);
  WaitForEnter();  // the staging folder and the tape's hold are gone by now
}

std::string LocalDate(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (const std::tm* converted = std::localtime(&time); converted != nullptr) local = *converted;
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

void List() {
  const WindowsTape tape = FindTape(false);
  const archive::TapeIndex index = IndexWholeTape(tape);
  if (index.backups.empty() && index.end == archive::TapeEnd::kClean) {
    std::cout << "No backups on " << tape.shown << "." << std::endl;
    return;
  }
  std::printf("%4s  %-40s  %-16s  %6s  %10s\n", "No.", "Label", "Date", "Files", "Bytes");
  int number = 0;
  for (const archive::Backup& backup : index.backups) {
    const std::string label = backup.label ? "\"" + *backup.label + "\"" : "(no label)";
    std::printf("%4d  %-40s  %-16s  %6d  %10ju\n", ++number, label.c_str(),
                LocalDate(backup.date).c_str(), backup.files,
                static_cast<std::uintmax_t>(backup.bytes));
  }
  if (index.end != archive::TapeEnd::kClean) std::printf("After them: %s.\n", index.damage.c_str());
}

int Run(const std::vector<std::string>& words) {
  const ParsedArguments parsed = ParseArguments(words);
  if (!parsed.arguments) {
    std::cerr << "TAPE.EXE: " << parsed.error << "\n" << kUsage << Where();
    return 2;
  }
  try {
    switch (parsed.arguments->command) {
      case Command::kHelp: std::cout << kUsage << Where(); break;
      case Command::kList: List(); break;
      case Command::kBackup: BackupAndWait(*parsed.arguments); break;
    }
  } catch (const Failure& failure) {
    std::cout.flush();
    std::cerr << "TAPE.EXE: " << failure.message << std::endl;
    return failure.exit_code;
  }
  return 0;
}

// Names and labels are UTF-8 inside; a console shows them so for as long as this program runs.
class Utf8Console {
 public:
  Utf8Console() : output_(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
  ~Utf8Console() {
    if (output_ != 0) SetConsoleOutputCP(output_);
  }
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  UINT output_;
};

}  // namespace
}  // namespace tapefront::tape::windows

int wmain(int argc, wchar_t** argv) {
  const tapefront::tape::windows::Utf8Console console;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(tapefront::tape::windows::Narrow(argv[i]));
  return tapefront::tape::windows::Run(words);
}
