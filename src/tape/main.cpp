// TAPE.EXE for Linux: backs up a DOS floppy to tape with the tools users trust for each half,
// mtools for the disk and GNU tar (with mt for tape drives) for the tape.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tape/arguments.h"
#include "tape/disk.h"
#include "tape/failure.h"
#include "tape/tape.h"
#include "tape/tool.h"

namespace tapefront::tape {
namespace {

constexpr char kWhere[] =
    "The disk is read with mtools (drives as set up in ~/.mtoolsrc); the tape is $TAPE, by\n"
    "default /dev/nst0, or a file.\n";

std::string Megabytes(std::uintmax_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// The name as DOS writes it: drive, backslashes.
std::string DosName(char drive, const std::string& name) {
  std::string dos = std::string(1, drive) + ":\\" + name;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

// The front end rebuilds its screen as soon as a backup succeeded: let the user read it first.
void WaitForEnter() {
  if (!isatty(STDIN_FILENO)) return;
  std::cout << "Press Enter to continue." << std::flush;
  std::string ignored;
  std::getline(std::cin, ignored);
}

// Reads the disk, writes the tape, and says what was backed up.
void BackUpAndTell(const Arguments& arguments, const Tape& tape) {
  PositionForBackup(tape, arguments.append);  // a tape that is not ready fails before the read
  StagingFolder staging;
  std::cout << "Reading drive " << arguments.drive << ": ..." << std::endl;
  const std::vector<DiskFile> files = ReadDisk(arguments, staging.path());
  std::map<std::string, std::uintmax_t> sizes;
  std::uintmax_t bytes = 0;
  for (const DiskFile& file : files) {
    sizes[file.name] = file.size;
    bytes += file.size;
  }
  std::cout << "Writing to " << tape.path << (arguments.append ? " after the backups on it" : "")
            << ":" << std::endl;
  WriteBackup(
      tape, staging.path(), arguments.label, arguments.append, [&](const std::string& name) {
        // Only the files: tar names the label and the folders as well.
        const auto file = sizes.find(name);
        if (file == sizes.end()) return;
        std::printf("  %-56s %10ju\n", DosName(arguments.drive, name).c_str(), file->second);
        sizes.erase(file);
      });
  std::cout << files.size() << (files.size() == 1 ? " file, " : " files, ") << Megabytes(bytes)
            << " backed up to " << tape.path << " as \"" << arguments.label << "\"." << std::endl;
}

void Backup(const Arguments& arguments) {
  BackUpAndTell(arguments, FindTape(true));
  WaitForEnter();  // the staging folder is gone by now, whatever the user does at the prompt
}

void List() {
  const Tape tape = FindTape(false);
  const std::vector<BackupEntry> backups = ListBackups(tape);
  if (backups.empty()) {
    std::cout << "No backups on " << tape.path << "." << std::endl;
    return;
  }
  std::printf("%4s  %-40s  %-16s  %6s  %10s\n", "No.", "Label", "Date", "Files", "Bytes");
  int number = 0;
  for (const BackupEntry& backup : backups) {
    const std::string label = backup.labelled ? "\"" + backup.label + "\"" : "(no label)";
    std::printf("%4d  %-40s  %-16s  %6d  %10ju\n", ++number, label.c_str(), backup.date.c_str(),
                backup.files, backup.bytes);
  }
}

int Run(const std::vector<std::string>& words) {
  const ParsedArguments parsed = ParseArguments(words);
  if (!parsed.arguments) {
    std::cerr << "TAPE.EXE: " << parsed.error << "\n" << kUsage << kWhere;
    return 2;
  }
  try {
    switch (parsed.arguments->command) {
      case Command::kHelp: std::cout << kUsage << kWhere; break;
      case Command::kList: List(); break;
      case Command::kBackup: Backup(*parsed.arguments); break;
    }
  } catch (const Failure& failure) {
    std::cout.flush();
    std::cerr << "TAPE.EXE: " << failure.message << std::endl;
    return failure.exit_code;
  }
  return 0;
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
