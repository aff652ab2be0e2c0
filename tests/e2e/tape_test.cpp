// A real backup through the front end: a floppy image made with mtools, read by the companion
// TAPE.EXE that tapefront finds in its helper folder, written by GNU tar into a tape file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "session_fixture.h"

namespace tapefront::e2e {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::uintmax_t>;

struct Ran {
  int status = -1;
  std::string output;  // standard output and error
};

// Runs a program without a shell, with no terminal to read from (TAPE.EXE would wait for Enter
// on one); `file_size_limit` caps what it may write, if not zero.
Ran RunProgram(const std::vector<std::string>& command, rlim_t file_size_limit = 0) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    if (file_size_limit != 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
      const rlimit limit{file_size_limit, file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  Ran ran;
  char buffer[4096];
  for (ssize_t count; (count = read(fds[0], buffer, sizeof buffer)) > 0;)
    ran.output.append(buffer, static_cast<std::size_t>(count));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ran;
}

// One backup as `tar --ignore-zeros -tvf` shows it: the volume header and the files.
struct ListedBackup {
  std::string label;
  Files files;
  std::map<std::string, std::string> dates;
};

std::vector<ListedBackup> ListTape(const fs::path& tape) {
  const Ran listed = RunProgram({"tar", "--ignore-zeros", "-tvf", tape.string()});
  EXPECT_EQ(listed.status, 0) << listed.output;
  std::vector<ListedBackup> backups;
  std::istringstream lines(listed.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string mode, owner, size, date, time;
    fields >> mode >> owner >> size >> date >> time;
    std::string name = line.substr(static_cast<std::size_t>(fields.tellg()) + 1);
    const std::string header = "--Volume Header--";
    if (mode.front() == 'V' && name.ends_with(header)) {
      backups.push_back({name.substr(0, name.size() - header.size()), {}, {}});
    } else if (mode.front() == '-' && !backups.empty()) {
      backups.back().files[name] = std::stoull(size);
      backups.back().dates[name] = date + " " + time;
    }
  }
  return backups;
}

class TapeBackupTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    setenv("TZ", "UTC", 1);  // DOS dates are local times: one zone for mtools, tar and us
    image = directory / "floppy.img";
    tape = directory / "tape.tar";
    std::ofstream(directory / "mtoolsrc") << "drive a: file=\"" << image.string() << "\"\n";
  }

  // A formatted 1.44 MB floppy with about 100 files in nested folders, some names with blanks,
  // all dated 2001-02-03 04:05.
  Files MakeFloppy() {
    const fs::path source = directory / "disk";
    const std::pair<std::string, std::string> groups[] = {
        {"", "FILE%02d.DAT"},
        {"DOCS", "Report %d.doc"},
        {"DOCS/OLD/ARCHIVE", "NOTE%02d.TXT"},
        {"MY GAMES", "level %02d"},
    };
    Files files;
    int number = 0;
    for (const auto& [folder, name_format] : groups) {
      fs::create_directories(source / folder);
      for (int i = 1; i <= 25; ++i, ++number) {
        char name[64];
        std::snprintf(name, sizeof name, name_format.c_str(), i);
        const fs::path file = source / folder / name;
        const std::size_t size = static_cast<std::size_t>(number * 7919 % 20000);
        std::ofstream(file, std::ios::binary) << std::string(size, static_cast<char>('a' + i));
        files[(folder.empty() ? "" : folder + "/") + name] = size;
      }
    }
    using namespace std::chrono;
    const auto old_time = file_clock::from_sys(time_point_cast<system_clock::duration>(
        sys_days{year(2001) / 2 / 3} + hours(4) + minutes(5)));
    for (const auto& entry : fs::recursive_directory_iterator(source))
      fs::last_write_time(entry.path(), old_time);
    const Ran formatted = RunProgram({"mformat", "-i", image.string(), "-C", "-f", "1440", "::"});
    EXPECT_EQ(formatted.status, 0) << formatted.output;
    std::vector<std::string> copy = {"mcopy", "-i", image.string(), "-s", "-m"};
    for (const auto& entry : fs::directory_iterator(source)) copy.push_back(entry.path().string());
    copy.push_back("::/");
    const Ran copied = RunProgram(copy);
    EXPECT_EQ(copied.status, 0) << copied.output;
    return files;
  }

  TerminalSession& StartWithTape(const fs::path& tape_file) {
    SessionOptions options;
    options.environment["MTOOLSRC"] = (directory / "mtoolsrc").string();
    options.environment["TAPE"] = tape_file.string();
    return Start(options);
  }

  // The whole screen as one text, so that a wrapped line reads on.
  std::string Shown() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += session->Text(row);
    return text;
  }
  bool WaitToShow(const std::string& text) {
    return session->WaitUntil([&] { return Shown().find(text) != std::string::npos; },
                              std::chrono::seconds(20));
  }

  // From the drive box: the label typed over the old one, then Start Backup.
  void Backup(const std::string& drive_keys, std::size_t old_label, const std::string& label) {
    session->Send(drive_keys + kTab);
    session->Send(std::string(old_label, '\x7f') + label + kTab);
    session->SendWithoutWaiting(kEnter);
  }

  fs::path image;
  fs::path tape;
};

TEST_F(TapeBackupTest, FloppyToTapeFileAppendedAndListed) {
  const Files files = MakeFloppy();
  StartWithTape(tape);

  Backup("", 0, "DISK01");
  ASSERT_TRUE(WaitToShow("Press Enter to continue.")) << Shown();
  EXPECT_NE(Shown().find("100 files, "), std::string::npos);
  EXPECT_NE(Shown().find(R"(A:\MY GAMES\level 25)"), std::string::npos);  // each file as written
  session->SendWithoutWaiting(kEnter);
  ASSERT_TRUE(MainScreenBack());

  std::vector<ListedBackup> backups = ListTape(tape);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].label, "DISK01");
  EXPECT_EQ(backups[0].files, files);
  EXPECT_EQ(backups[0].dates["DOCS/Report 7.doc"], "2001-02-03 04:05");

  // A second backup with another label goes after the first; shell text in it stays text.
  Backup("", 6, "$(touch x)");
  ASSERT_TRUE(WaitToShow("Press Enter to continue."));
  session->SendWithoutWaiting(kEnter);
  ASSERT_TRUE(MainScreenBack());
  backups = ListTape(tape);
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0].label, "DISK01");
  EXPECT_EQ(backups[0].files, files);
  EXPECT_EQ(backups[1].label, "$(touch x)");
  EXPECT_EQ(backups[1].files, files);
  EXPECT_FALSE(fs::exists("x"));
  EXPECT_FALSE(fs::exists(directory / "x"));

  // B: is not set up: the failure notice and what to do; the tape stays as it was.
  const auto length = fs::file_size(tape);
  Backup(kDown, 0, "");
  ASSERT_TRUE(WaitToShow("The backup command ended with status 1.")) << Shown();
  EXPECT_NE(Shown().find("TAPE.EXE: Cannot read drive B:"), std::string::npos) << Shown();
  EXPECT_NE(Shown().find("~/.mtoolsrc"), std::string::npos) << Shown();
  EXPECT_EQ(fs::file_size(tape), length);

  const Ran listed = RunProgram({"env", "TAPE=" + tape.string(), TAPE_EXE_BINARY, "LIST"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.output.find("   1  \"DISK01\""), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("   2  \"$(touch x)\""), std::string::npos) << listed.output;
}

TEST_F(TapeBackupTest, AMissingTapeFolderIsToldAndNothingIsWritten) {
  MakeFloppy();
  const fs::path missing = directory / "no such folder" / "tape.tar";
  StartWithTape(missing);
  Backup("", 0, "DISK01");
  ASSERT_TRUE(WaitToShow("The backup command ended with status 1.")) << Shown();
  EXPECT_NE(Shown().find("TAPE.EXE: TAPE=" + missing.string() + ": the folder " +
                         missing.parent_path().string() + " does not exist: create it"),
            std::string::npos)
      << Shown();
  EXPECT_FALSE(fs::exists(missing.parent_path()));
}

TEST_F(TapeBackupTest, AFailedBackupIsCutBackToTheOldLength) {
  MakeFloppy();
  const std::vector<std::string> backup = {"env",
                                           "MTOOLSRC=" + (directory / "mtoolsrc").string(),
                                           "TAPE=" + tape.string(),
                                           TAPE_EXE_BINARY,
                                           "BACKUP",
                                           R"(A:\*.*)",
                                           "/s/a/T=FIRST"};
  ASSERT_EQ(RunProgram(backup).status, 0);
  const auto length = fs::file_size(tape);
  // Room for a few more blocks only: tar fails half-way through the second backup.
  const Ran failed = RunProgram(backup, length + 64 * 1024);
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_NE(failed.output.find("the backups already on it are as they were"), std::string::npos)
      << failed.output;
  EXPECT_EQ(fs::file_size(tape), length);
  ASSERT_EQ(ListTape(tape).size(), 1u);
}

// Run by hand: each failure ends with its status and one line that says what to do.
TEST_F(TapeBackupTest, FailuresSayWhatToDo) {
  MakeFloppy();
  const fs::path empty = directory / "empty";
  fs::create_directories(empty);
  const std::string mtoolsrc = "MTOOLSRC=" + (directory / "mtoolsrc").string();
  const std::string to_file = "TAPE=" + tape.string();
  struct Case {
    std::vector<std::string> command;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{TAPE_EXE_BINARY, "RESTORE"}, 2, "unknown command RESTORE\nusage: TAPE.EXE BACKUP"},
      {{TAPE_EXE_BINARY, "BACKUP", R"(A:\*.*)", "/s/q"}, 2, "unknown switch /q\nusage:"},
      {{"env", "PATH=" + empty.string(), mtoolsrc, to_file, TAPE_EXE_BINARY, "BACKUP", "A:"},
       1,
       "TAPE.EXE: mcopy was not found on PATH: install the mtools package"},
      {{"env", mtoolsrc, "TAPE=" + empty.string(), TAPE_EXE_BINARY, "BACKUP", "A:"},
       1,
       "is a folder: set TAPE to a tape device or to a file"},
      {{"env", mtoolsrc, to_file, TAPE_EXE_BINARY, "BACKUP", R"(A:\*.XYZ)", "/s"},
       1,
       "No file on drive A: matches *.XYZ; nothing was backed up."},
  };
  for (const Case& c : cases) {
    const Ran ran = RunProgram(c.command);
    EXPECT_EQ(ran.status, c.status) << ran.output;
    EXPECT_NE(ran.output.find(c.says), std::string::npos) << ran.output;
  }
  EXPECT_FALSE(fs::exists(tape));
}

// tapefront without its helper folder and without a TAPE.EXE: the notice says where it looked.
TEST_F(TapeBackupTest, NotFoundSaysWhatWasLookedForAndWhere) {
  const fs::path alone = directory / "bin" / "tapefront";
  fs::create_directories(alone.parent_path());
  fs::copy_file(TAPEFRONT_BINARY, alone);
  std::ofstream(directory / "tape.exe") << "#!/bin/sh\n";  // on PATH, in the wrong case
  fs::permissions(directory / "tape.exe", fs::perms::owner_all);
  SessionOptions options;
  options.command = {alone.string()};
  Start(options);
  session->Send(kTab + kTab);
  session->SendWithoutWaiting(kEnter);
  ASSERT_TRUE(WaitToShow("The backup command ended with status 127.")) << Shown();
  EXPECT_EQ(session->Text(1, 1, 24), "Bad command or file name");
  EXPECT_NE(
      Shown().find("TAPE.EXE was not found on PATH nor in " + directory.string() +
                   "/libexec/tapefront; " + directory.string() + "/tape.exe differs only in case."),
      std::string::npos)
      << Shown();
}

}  // namespace
}  // namespace tapefront::e2e
