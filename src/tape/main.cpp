// TAPE.EXE for Linux: backs up a DOS floppy to tape with the tools users trust for each half,
// mtools for the disk and GNU tar (with mt for tape drives) for the tape.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tape/arguments.h"
#include "tape/commands.h"
#include "tape/disk.h"
#include "tape/disk_reading.h"
#include "tape/failure.h"
#include "tape/message_text.h"
#include "tape/progress.h"
#include "tape/tape.h"
#include "tape/tool.h"

namespace tapefront::tape {
namespace {

constexpr char kWhere[] =
    "The disk is read with mtools (drives as set up in ~/.mtoolsrc); the tape is $TAPE, by\n"
    "default /dev/nst0, or a file.\n";

extern "C" void EndDone(int) {
  static const char kLineEnd = '\n';
  [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, &kLineEnd, 1);
  _exit(0);
}

// The front end rebuilds its screen as soon as a backup succeeded: let the user read it first.
// The backup is done by then, so Ctrl-C here ends with success.
void WaitForEnter() {
  if (!isatty(STDIN_FILENO)) return;
  struct sigaction done {};
  done.sa_handler = EndDone;
  sigaction(SIGINT, &done, nullptr);
  for (int signal_number : {SIGQUIT, SIGTERM, SIGHUP}) std::signal(signal_number, SIG_DFL);
  std::cout << "Press Enter to continue." << std::flush;
  std::string ignored;
  std::getline(std::cin, ignored);
}

void Tell(const std::string& message) {
  std::cout << WrapText(message) << std::endl;
}

// The disk read whole, or with /p what of it reads whole; `directory` as mdir listed it.
FileSizes ReadWhole(const Arguments& arguments, const StagingFolder& staging, BackupWriter& writer,
                    DiskDirectory& directory) {
  std::cout << "Reading drive " << arguments.drive << ": ..." << std::endl;
  const FileSizes chosen = ListDisk(arguments, directory);
  std::uintmax_t needed = 0;
  for (const auto& file : chosen) needed += file.second;
  FileSizes staged = ReadDiskShowingProgress(arguments, staging.path(), needed);
  const DiskCheck check = CheckStaged(directory, chosen, staged, arguments.subfolders);
  if (check.whole()) return staged;
  if (!arguments.partial) throw Failure{DescribeUnread(arguments.drive, check, false)};
  LeaveOut(check, staging.path(), staged);
  if (staged.empty()) {
    throw Failure{DescribeUnread(arguments.drive, check, false) + " No file could be read whole."};
  }
  Tell("Warning: " + DescribeUnread(arguments.drive, check, true));
  writer.MarkIncomplete(IncompleteNote(check, chosen.size()));
  return staged;
}

// Looks at the tape, reads the disk, writes the tape, reads the backup back, and says what was
// backed up.
void BackUpAndTell(const Arguments& arguments, const Tape& tape) {
  RequireDiskTools();
  BackupWriter writer(tape, arguments.append, arguments.label);  // fails before the disk is read
  const StagingFolder staging;
  DiskDirectory directory;
  FileSizes sizes = ReadWhole(arguments, staging, writer, directory);
  writer.AddRecords(
      DetailsRecords(ReadDiskDetails(arguments, staging.path(), directory.volume_label)));
  std::uintmax_t bytes = 0;
  for (const auto& file : sizes) bytes += file.second;
  const std::size_t files = sizes.size();
  std::cout << "Writing to " << tape.path << (arguments.append ? " after the backups on it" : "")
            << ":" << std::endl;
  const FileSizes staged = sizes;
  {
    ProgressLine progress("Writing", bytes);  // gone again before the summary
    std::uintmax_t written = 0;
    writer.Write(staging.path(), staged, [&](const std::string& name) {
      // Only the files: tar names the label and the folders as well.
      const auto file = sizes.find(name);
      if (file == sizes.end()) return;
      char line[512];
      std::snprintf(line, sizeof line, "  %-56s %10ju", DosName(arguments.drive, name).c_str(),
                    file->second);
      progress.Print(line);
      progress.Update(DosName(arguments.drive, name), written += file->second);
      sizes.erase(file);
    });
  }
  std::cout << Files(files) << ", " << Megabytes(bytes) << " backed up to " << tape.path << " as \""
            << arguments.label << "\" and read back." << std::endl;
}

void Backup(const Arguments& arguments) {
  BackUpAndTell(arguments, FindTape(true));
  WaitForEnter();  // the staging folder is gone by now, whatever the user does at the prompt
}

void List() {
  const Tape tape = FindTape(false);
  const TapeListing listing = ListBackups(tape);
  if (listing.backups.empty() && listing.end_line.empty()) {
    std::cout << "No backups on " << tape.path << "." << std::endl;
    return;
  }
  std::cout << ListingText(listing.backups);
  if (!listing.end_line.empty()) Tell(listing.end_line);
}

// On a terminal the user agrees first; a script that runs REPAIR has agreed by running it.
bool Confirm(const std::string& question) {
  if (!isatty(STDIN_FILENO)) {
    Tell(question.substr(0, question.size() - 1) + ".");
    return true;
  }
  std::cout << WrapText(question + " [y/N] ") << std::flush;
  std::signal(SIGINT, SIG_DFL);  // nothing is changed yet: Ctrl-C simply ends
  std::string answer;
  const bool agreed = std::getline(std::cin, answer) && (answer == "y" || answer == "Y");
  CatchEndingSignals();
  return agreed;
}

void Repair() {
  Tell(RepairTape(FindTape(true), Confirm));
}

int Run(const std::vector<std::string>& words) {
  return RunCommand(words, {kWhere, CatchEndingSignals, Backup, List, Repair, {}});
}

}  // namespace
}  // namespace tapefront::tape

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const int status =
      tapefront::tape::Run(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (const int signal_number = tapefront::tape::EndingSignal(); signal_number != 0) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
  return status;
}
