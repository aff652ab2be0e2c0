// TAPE.EXE for Windows: the disk read through its drive letter, the tape a file or a tape drive,
// the archive written and read by the project's own tar writer and reader. The words, checks,
// messages, listing and the reading commands (DIR, RESTORE, VERIFY) are the shared ones.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "console/windows/win32.h"
#include "tape/arguments.h"
#include "tape/commands.h"
#include "tape/disk.h"
#include "tape/disk_check.h"
#include "tape/disk_details.h"
#include "tape/failure.h"
#include "tape/layout.h"
#include "tape/message_text.h"
#include "tape/tape_messages.h"
#include "tape/tape_repair.h"
#include "tape/windows/drive_reading.h"
#include "tape/windows/interruption.h"
#include "tape/windows/staging.h"
#include "tape/windows/tape_access.h"
#include "tape/windows/win32_text.h"

namespace tapefront::tape::windows {
namespace {

std::string Where() {
  return "The disk is read through its drive letter; the tape is %TAPE%, a file or a tape\n"
         "drive such as \\\\.\\TAPE0. Without TAPE the backups go to the file\n" +
         DefaultTapeFile() + ".\n";
}

bool InputIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// The front end rebuilds its screen as soon as a backup succeeded: let the user read it first.
// The backup is done by then, so Ctrl-C here ends the wait with success.
void WaitForEnter() {
  if (!InputIsConsole()) return;
  std::cout << "Press Enter to continue." << std::flush;
  std::string ignored;
  std::getline(std::cin, ignored);
}

void Tell(const std::string& message) {
  std::cout << WrapText(message) << std::endl;
}

// The chosen files read whole, or with /p those of them that read whole.
FileSizes ReadWhole(const Arguments& arguments, const DiskContents& contents,
                    const StagingFolder& staging, std::string& incomplete) {
  const FileSizes chosen = ChosenFiles(contents.directory, arguments);
  if (chosen.empty()) {
    throw Failure{"No file on the disk in drive " + std::string(1, arguments.drive) + ": matches " +
                  arguments.pattern + "; nothing was written to the tape."};
  }
  FileSizes staged = StageFiles(arguments, chosen, staging.path());
  const DiskCheck check = CheckStaged(contents.directory, chosen, staged, arguments.subfolders);
  if (check.whole()) return staged;
  if (!arguments.partial) throw Failure{DescribeUnread(arguments.drive, check, false)};
  for (const Shortfall& file : check.short_files) staged.erase(file.name);
  if (staged.empty()) {
    throw Failure{DescribeUnread(arguments.drive, check, false) + " No file could be read whole."};
  }
  Tell("Warning: " + DescribeUnread(arguments.drive, check, true));
  incomplete = IncompleteNote(check, chosen.size());
  return staged;
}

void Backup(const Arguments& arguments) {
  const WindowsTape tape = FindTape(true);
  TapeWriter writer(tape, arguments.append);  // a tape that cannot be written fails first
  std::cout << "Reading drive " << arguments.drive << ": ..." << std::endl;
  const DiskContents contents = ReadDiskContents(arguments);
  const StagingFolder staging;
  archive::ArchiveLabel label{arguments.label, static_cast<std::int64_t>(std::time(nullptr)), {}};
  std::string incomplete;
  const FileSizes staged = ReadWhole(arguments, contents, staging, incomplete);
  if (!incomplete.empty()) label.records[kIncompleteRecord] = incomplete;
  const std::vector<archive::ArchiveEntry> entries = BackupEntries(contents, staged);
  // The DOS attributes, the disk's label and what was backed up, as the Linux build keeps them.
  DiskDetails details{contents.volume_label, {}, true, SourceWords(arguments)};
  for (const DiskEntry& entry : contents.entries) {
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const archive::ArchiveEntry& kept) { return kept.name == entry.name; }))
      details.attributes[entry.name] = entry.attributes;
  }
  for (const auto& [key, value] : DetailsRecords(details))
    label.records[key] = EncodeRecordValue(value);
  std::uintmax_t bytes = 0;
  for (const auto& file : staged) bytes += file.second;

  std::cout << "Writing to " << tape.shown << (arguments.append ? " after the backups on it" : "")
            << ":" << std::endl;
  std::size_t told = 0;  // the entries named so far
  const auto tell_up_to = [&](std::size_t end) {
    for (; told < end; ++told) {
      const archive::ArchiveEntry& entry = entries[told];
      if (entry.folder) continue;
      std::printf("  %-56s %10ju\n", DosName(arguments.drive, entry.name).c_str(),
                  static_cast<std::uintmax_t>(entry.size));
    }
    std::fflush(stdout);
  };
  StagedFiles files(staging.path(), [&](const archive::ArchiveEntry& entry) {
    tell_up_to(static_cast<std::size_t>(&entry - entries.data()) + 1);
  });
  writer.Write(
      [&](archive::ByteSink& sink) {
        archive::WriteArchive(sink, label, entries, files);
        tell_up_to(entries.size());
      },
      staging.path(), staged, arguments.label);
  std::cout << Files(staged.size()) << ", " << Megabytes(bytes) << " backed up to " << tape.shown
            << " as \"" << arguments.label << "\" and read back." << std::endl;
}

void BackupAndWait(const Arguments& arguments) {
  Backup(arguments);
  WaitForEnter();  // the staging folder and the hold on the tape are gone by now
}

void List() {
  const WindowsTape tape = FindTape(false);
  const TapeContents contents = ReadTapeContents(tape);
  const std::string end_line = TapeEndLine(contents.index, contents.being_written);
  if (contents.index.backups.empty() && end_line.empty()) {
    std::cout << "No backups on " << tape.shown << "." << std::endl;
    return;
  }
  std::vector<BackupEntry> backups;
  for (const archive::Backup& backup : contents.index.backups)
    backups.push_back(DescribeBackup(backup));
  std::cout << ListingText(backups);
  if (!end_line.empty()) Tell(end_line);
}

// On a console the user agrees first; a script that runs REPAIR has agreed by running it.
bool Confirm(const std::string& question) {
  if (!InputIsConsole()) {
    Tell(question.substr(0, question.size() - 1) + ".");
    return true;
  }
  std::cout << WrapText(question + " [y/N] ") << std::flush;
  std::string answer;
  return std::getline(std::cin, answer) && (answer == "y" || answer == "Y");
}

void Repair() {
  const WindowsTape tape = FindTape(true);
  if (tape.device) return Tell(NoRepairOnDevice(tape.shown));
  if (GetFileAttributesW(tape.path.c_str()) == INVALID_FILE_ATTRIBUTES)
    return Tell(NoTapeFileToRepair(tape.shown));
  HeldTapeFile file(tape, HeldTapeFile::Use::kWrite);
  Tell(RepairTapeFile(tape.shown, file, Confirm));
}

int Run(const std::vector<std::string>& words) {
  return RunCommand(words, {Where(), {}, BackupAndWait, List, Repair, [](const Failure& failure) {
                              return Interrupted() ? static_cast<int>(kInterruptedExit)
                                                   : failure.exit_code;
                            }});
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
  // A drive without a disk answers with an error, not with the system's dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  tapefront::tape::windows::CatchInterruption();
  const tapefront::tape::windows::Utf8Console console;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(tapefront::tape::windows::Narrow(argv[i]));
  return tapefront::tape::windows::Run(words);
}
