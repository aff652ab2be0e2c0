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
#include <functional>
#include <map>
#include <sstream>

#include "session_fixture.h"
#include "tape_programs.h"

namespace tapefront::e2e {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::uintmax_t>;
constexpr auto npos = std::string::npos;

// Starts a program in a process group of its own (as a shell job), its output into `output`.
pid_t StartProgram(const std::vector<std::string>& command, const fs::path& output) {
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    const int nothing = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(nothing, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  setpgid(child, child);
  return child;
}

// Waits for `condition`, checked every 10 ms, for at most 20 s.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    usleep(10000);
  }
  return false;
}

// One backup as GNU tar shows it: the label (`tar --test-label` of its bytes alone), the files
// and where it stands on the tape.
struct ListedBackup {
  std::string label;
  Files files;
  std::map<std::string, std::string> dates;
  std::uintmax_t start = 0, end = 0;  // bytes from the tape's start
};

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes [start, end) of `tape` in a file of their own, for GNU tar to read as one archive.
fs::path CutOut(const fs::path& tape, std::uintmax_t start, std::uintmax_t end) {
  const fs::path part = tape.string() + ".part";
  std::ofstream(part, std::ios::binary) << ReadFile(tape).substr(start, end - start);
  return part;
}

// The archives of a tape file, told apart by GNU tar's block numbers: each ends after its run
// of zero blocks.
std::vector<ListedBackup> ListTape(const fs::path& tape) {
  const Ran listed = RunProgram({"tar", "--ignore-zeros", "-tvR", "-f", tape.string()});
  EXPECT_EQ(listed.status, 0) << listed.output;
  std::vector<ListedBackup> backups;
  bool in_zeros = true;
  std::istringstream lines(listed.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("block ", 0) != 0) continue;
    const std::uintmax_t block = std::stoull(line.substr(6));
    line.erase(0, line.find(": ") + 2);
    if (line.rfind("** ", 0) == 0) {
      if (!backups.empty()) backups.back().end = (block + (line.find("NULs") != line.npos)) * 512;
      in_zeros = true;
      continue;
    }
    if (in_zeros) backups.push_back({{}, {}, {}, backups.empty() ? 0 : backups.back().end, 0});
    in_zeros = false;
    std::istringstream fields(line);
    std::string mode, owner, size, date, time;
    fields >> mode >> owner >> size >> date >> time;
    const std::string name = line.substr(static_cast<std::size_t>(fields.tellg()) + 1);
    if (mode.front() == '-') {
      backups.back().files[name] = std::stoull(size);
      backups.back().dates[name] = date + " " + time;
    }
  }
  for (ListedBackup& backup : backups) {
    const fs::path part = CutOut(tape, backup.start, backup.end);
    const Ran label = RunProgram({"tar", "--test-label", "-f", part.string()});
    EXPECT_EQ(label.status, 0) << label.output;
    backup.label = label.output.substr(0, label.output.find('\n'));
    fs::remove(part);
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
    return session->WaitUntil([&] { return Says(Shown(), text); }, std::chrono::seconds(20));
  }

  // From the drive box: the label typed over the old one, then Start Backup.
  void Backup(const std::string& drive_keys, std::size_t old_label, const std::string& label) {
    session->Send(drive_keys + kTab);
    session->Send(std::string(old_label, '\x7f') + label + kTab);
    session->SendWithoutWaiting(kEnter);
  }

  // TAPE.EXE run by hand with the floppy and the tape of the test; `before` goes in front of it
  // (strace, for a fault), `environment` into it.
  std::vector<std::string> TapeCommand(const std::vector<std::string>& words,
                                       const std::vector<std::string>& environment = {},
                                       const std::vector<std::string>& before = {}) const {
    std::vector<std::string> command = {"env", "MTOOLSRC=" + (directory / "mtoolsrc").string(),
                                        "TAPE=" + tape.string()};
    command.insert(command.end(), environment.begin(), environment.end());
    if (!before.empty())
      command.push_back("ASAN_OPTIONS=detect_leaks=0");  // no leak check under ptrace
    command.insert(command.end(), before.begin(), before.end());
    command.push_back(TAPE_EXE_BINARY);
    command.insert(command.end(), words.begin(), words.end());
    return command;
  }
  Ran RunTape(const std::vector<std::string>& words,
              const std::vector<std::string>& environment = {},
              const std::vector<std::string>& before = {}, rlim_t file_size_limit = 0) const {
    return RunProgram(TapeCommand(words, environment, before), file_size_limit);
  }
  Ran BackUp(const std::string& label, const std::vector<std::string>& before = {}) const {
    return RunTape({"BACKUP", R"(A:\*.*)", "/s/a/T=" + label}, {}, before);
  }

  // Each backup on the tape restored with GNU tar alone holds the floppy's files byte for byte.
  void ExpectRestored(std::size_t count) const {
    const std::vector<ListedBackup> backups = ListTape(tape);
    ASSERT_EQ(backups.size(), count);
    for (const ListedBackup& backup : backups) {
      const fs::path part = CutOut(tape, backup.start, backup.end);
      const fs::path out = directory / "restored";
      fs::remove_all(out);
      fs::create_directories(out);
      const Ran restored = RunProgram({"tar", "-xf", part.string(), "-C", out.string()});
      EXPECT_EQ(restored.status, 0) << restored.output;
      for (const auto& entry : fs::recursive_directory_iterator(directory / "disk")) {
        if (!entry.is_regular_file()) continue;
        const fs::path name = entry.path().lexically_relative(directory / "disk");
        EXPECT_EQ(ReadFile(out / name), ReadFile(entry.path())) << backup.label << " " << name;
      }
      fs::remove(part);
    }
  }

  fs::path image;
  fs::path tape;
};

std::vector<std::string> Strace(const std::string& fault) {
  return {"strace", "-qq", "-o", "/dev/null", "-e", fault};
}

bool HaveStrace() {
  return RunProgram({"strace", "-qq", "-o", "/dev/null", "true"}).status == 0;
}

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
  EXPECT_TRUE(Says(Shown(), "TAPE.EXE: TAPE=" + missing.string() + ": the folder " +
                                missing.parent_path().string() + " does not exist: create it"))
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
  EXPECT_TRUE(Says(failed.output, "the backups already on it are as they were")) << failed.output;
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
      {{TAPE_EXE_BINARY, "ERASE"}, 2, "unknown command ERASE\nusage: TAPE.EXE BACKUP"},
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
    EXPECT_TRUE(Says(ran.output, c.says)) << ran.output;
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

// A backup cut off half-way, as a hard kill leaves it: appending after it would hide what is
// appended, so the next backup is refused; LIST shows the complete backups and the damaged end,
// and REPAIR drops that end.
TEST_F(TapeBackupTest, ADamagedEndIsRefusedListedAndRepaired) {
  MakeFloppy();
  ASSERT_EQ(BackUp("FIRST").status, 0);
  const auto first = fs::file_size(tape);
  ASSERT_EQ(BackUp("SECOND").status, 0);
  fs::resize_file(tape, first + (fs::file_size(tape) - first) / 2);
  const std::string damaged = ReadFile(tape);

  const Ran refused = BackUp("THIRD");
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Says(refused.output, "ends in a damaged backup (cut off inside ")) << refused.output;
  EXPECT_TRUE(Says(refused.output, "No. 1 \"FIRST\" of ")) << refused.output;
  EXPECT_TRUE(Says(refused.output, "Run TAPE.EXE REPAIR")) << refused.output;
  EXPECT_EQ(ReadFile(tape), damaged);

  const Ran listed = RunTape({"LIST"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_TRUE(Says(listed.output, "   1  \"FIRST\"")) << listed.output;
  EXPECT_EQ(listed.output.find("SECOND"), npos) << listed.output;
  EXPECT_TRUE(Says(listed.output, "ends in a damaged backup")) << listed.output;

  const Ran repaired = RunTape({"REPAIR"});
  EXPECT_EQ(repaired.status, 0) << repaired.output;
  EXPECT_TRUE(Says(repaired.output, "Dropped the damaged end")) << repaired.output;
  EXPECT_EQ(fs::file_size(tape), first);
  EXPECT_TRUE(Says(RunTape({"REPAIR"}).output, "needs no repair"));
  ASSERT_EQ(BackUp("THIRD").status, 0);
  ExpectRestored(2);
  EXPECT_EQ(ListTape(tape)[1].label, "THIRD");
}

// TAPE names a file that is no tape: nothing changes it, and each word says so.
TEST_F(TapeBackupTest, AFileThatIsNoTapeIsLeftAlone) {
  MakeFloppy();
  const std::string contents[] = {"some notes\n", std::string(3000, '\x01')};
  for (const std::string& content : contents) {
    std::ofstream(tape, std::ios::binary) << content;
    for (const std::vector<std::string>& words : {std::vector<std::string>{"BACKUP", "A:", "/s/a"},
                                                  {"BACKUP", "A:", "/s"},
                                                  {"LIST"},
                                                  {"REPAIR"}}) {
      const Ran ran = RunTape(words);
      EXPECT_EQ(ran.status, 1) << words.front() << ran.output;
      EXPECT_TRUE(Says(ran.output, "TAPE=" + tape.string() + " is not a tape file")) << ran.output;
      EXPECT_EQ(ReadFile(tape), content) << words.front();
    }
  }
}

// A floppy image cut short still lists its files at full size: the backup fails and names them;
// with /p it keeps the files read whole and is marked incomplete.
TEST_F(TapeBackupTest, ADiskReadShortFailsOrIsMarkedIncomplete) {
  MakeFloppy();
  fs::resize_file(image, 400 * 1024);
  const Ran failed = BackUp("SHORT");
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_TRUE(Says(failed.output, "could not be read whole: A:\\")) << failed.output;
  EXPECT_TRUE(Says(failed.output, " bytes read)")) << failed.output;
  EXPECT_TRUE(Says(failed.output, "nothing was written to the tape")) << failed.output;
  EXPECT_FALSE(fs::exists(tape));

  const Ran partial = RunTape({"BACKUP", "A:", "/s/a/p/T=SHORT"});
  EXPECT_EQ(partial.status, 0) << partial.output;
  EXPECT_TRUE(Says(partial.output, "marked incomplete")) << partial.output;
  const Ran listed = RunTape({"LIST"});
  EXPECT_TRUE(Says(listed.output, "INCOMPLETE: ")) << listed.output;
  const std::vector<ListedBackup> backups = ListTape(tape);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_FALSE(backups[0].files.empty());
  const fs::path part = CutOut(tape, backups[0].start, backups[0].end);
  const fs::path out = directory / "restored";
  fs::create_directories(out);
  ASSERT_EQ(RunProgram({"tar", "-xf", part.string(), "-C", out.string()}).status, 0);
  for (const auto& [name, size] : backups[0].files)
    EXPECT_EQ(ReadFile(out / name), ReadFile(directory / "disk" / name)) << name;
}

// A second backup or REPAIR while one is written fails at once; LIST says one is being written.
TEST_F(TapeBackupTest, OneWriterAtATime) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is needed to slow the backup";
  MakeFloppy();
  const fs::path output = directory / "slow.out";
  const pid_t slow = StartProgram(TapeCommand({"BACKUP", "A:", "/s/a/T=SLOW"}, {},
                                              {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                               "inject=write:delay_enter=3000"}),
                                  output);
  ASSERT_TRUE(WaitFor([&] { return Says(RunTape({"LIST"}).output, "being written"); }));
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"BACKUP", "A:", "/s/a/T=SECOND"}, {"REPAIR"}}) {
    const Ran refused = RunTape(words);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_TRUE(Says(refused.output, "is in use by another backup (process ")) << refused.output;
  }
  int status = 0;
  waitpid(slow, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
  ExpectRestored(1);
}

// Each call on the tape file failing in turn: the backup stops, and what the message says about
// the tape is what it holds.
TEST_F(TapeBackupTest, FailedTapeCallsAreReportedAsWhatTheyLeave) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is needed to inject the failures";
  MakeFloppy();
  ASSERT_EQ(BackUp("FIRST").status, 0);
  const std::string first = ReadFile(tape);
  struct Case {
    std::string fault;
    std::string switches;
    bool tar_fails;  // tar runs out of room half-way
    std::string says;
    std::size_t backups_after;
    bool tape_as_before;
  };
  const Case cases[] = {
      {"inject=lseek:error=EIO", "/s/a", false, "Cannot find the end of the backups", 1, true},
      {"inject=fsync:error=EIO:when=1", "/s/a", false,
       "Syncing the backup to disk failed (Input/output error); the backups already on", 1, true},
      {"inject=ftruncate:error=EIO", "/s/a", true, "could not be put back as it was", 1, true},
      {"inject=rename:error=EIO", "/s", false, "Putting the new tape file in place failed", 1,
       true},
      // The folder's sync after the new tape file was renamed into place.
      {"inject=fsync:error=EIO:when=2", "/s", false, "may not survive a power loss", 1, false},
  };
  for (const Case& c : cases) {
    std::ofstream(tape, std::ios::binary) << first;
    const Ran ran = RunTape({"BACKUP", "A:", c.switches + "/T=NEW"}, {}, Strace(c.fault),
                            c.tar_fails ? first.size() + 64 * 1024 : 0);
    EXPECT_EQ(ran.status, 1) << c.fault << ran.output;
    EXPECT_TRUE(Says(ran.output, c.says)) << c.fault << ran.output;
    EXPECT_EQ(ran.output.find("backed up to"), npos) << c.fault << ran.output;
    if (c.tar_fails) {  // the damaged end stays: the message says so, REPAIR mends it
      EXPECT_TRUE(Says(ran.output, "REPAIR")) << ran.output;
      EXPECT_EQ(RunTape({"REPAIR"}).status, 0);
    }
    if (c.tape_as_before) {
      EXPECT_EQ(ReadFile(tape), first) << c.fault;
    }
    ExpectRestored(c.backups_after);
    for (const auto& entry : fs::directory_iterator(directory))
      EXPECT_EQ(entry.path().string().find(".new-"), npos) << c.fault << entry.path();
  }
}

// A hard kill at several points of a backup: LIST and REPAIR work after it, a new backup goes
// after the earlier ones, and what the killed run left behind is removed.
TEST_F(TapeBackupTest, AHardKillAnywhereLeavesTheEarlierBackupsRestorable) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is needed to slow the backup";
  MakeFloppy();
  const fs::path staging = directory / "tmp";
  fs::create_directories(staging);
  const std::string tmpdir = "TMPDIR=" + staging.string();
  ASSERT_EQ(RunTape({"BACKUP", "A:", "/s/a/T=FIRST"}, {tmpdir}).status, 0);
  const std::string first = ReadFile(tape);
  const auto staged = [&] {
    for (const auto& folder : fs::directory_iterator(staging)) {
      for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        if (entry.is_regular_file() && entry.file_size() > 0) return true;
      }
    }
    return false;
  };
  const auto new_tape_file = [&] {
    for (const auto& entry : fs::directory_iterator(directory)) {
      if (entry.path().string().find(".new-") != npos && entry.file_size() > 20000) return true;
    }
    return false;
  };
  struct Point {
    std::string where;
    std::string switches;
    std::function<bool()> reached;
  };
  const Point points[] = {
      {"reading the disk", "/s/a", staged},
      {"appending", "/s/a", [&] { return fs::file_size(tape) > first.size() + 20000; }},
      {"starting the tape over", "/s", new_tape_file},
  };
  for (const Point& point : points) {
    std::ofstream(tape, std::ios::binary) << first;
    const pid_t killed = StartProgram(
        TapeCommand(
            {"BACKUP", "A:", point.switches + "/T=KILLED"}, {tmpdir},
            {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=write:delay_enter=2000"}),
        directory / "killed.out");
    EXPECT_TRUE(WaitFor(point.reached)) << point.where;
    kill(-killed, SIGKILL);
    waitpid(killed, nullptr, 0);
    // The tools it ran die a moment later; one still holding the tape would count as a writer.
    EXPECT_TRUE(WaitFor([&] { return kill(-killed, 0) != 0; })) << point.where;

    const Ran listed = RunTape({"LIST"});
    EXPECT_EQ(listed.status, 0) << point.where << listed.output;
    EXPECT_TRUE(Says(listed.output, "   1  \"FIRST\"")) << point.where << listed.output;
    EXPECT_EQ(RunTape({"REPAIR"}).status, 0) << point.where;
    const Ran again = RunTape({"BACKUP", "A:", "/s/a/T=AGAIN"}, {tmpdir});
    EXPECT_EQ(again.status, 0) << point.where << again.output;
    ExpectRestored(2);
    EXPECT_TRUE(fs::is_empty(staging)) << point.where;
    EXPECT_FALSE(new_tape_file()) << point.where;
  }
}

// Ctrl-C during a backup run from a shell: the companion cleans up, then ends by SIGINT, so that
// a shell loop over several floppies stops.
TEST_F(TapeBackupTest, CtrlCDuringABackupEndsBySigintWithTheTapeAsItWas) {
  MakeFloppy();
  ASSERT_EQ(BackUp("FIRST").status, 0);
  const std::string first = ReadFile(tape);
  const fs::path bin = directory / "slow-bin";
  fs::create_directories(bin);
  const fs::path reached = directory / "tar-started";
  std::ofstream(bin / "tar") << "#!/bin/sh\ncase \"$*\" in *--directory=*) touch '"
                             << reached.string()
                             << "'; exec sleep 30;; esac\nexec /usr/bin/tar \"$@\"\n";
  fs::permissions(bin / "tar", fs::perms::owner_all);
  const fs::path staging = directory / "tmp";
  fs::create_directories(staging);
  const pid_t backup = StartProgram(
      TapeCommand({"BACKUP", "A:", "/s/a/T=STOPPED"},
                  {"PATH=" + bin.string() + ":/usr/bin:/bin", "TMPDIR=" + staging.string()}),
      directory / "stopped.out");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(reached); }));
  kill(-backup, SIGINT);  // as the terminal does: to the whole job
  int status = 0;
  waitpid(backup, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
      << status << ReadFile(directory / "stopped.out");
  EXPECT_TRUE(Says(ReadFile(directory / "stopped.out"), "interrupted"));
  EXPECT_EQ(ReadFile(tape), first);
  EXPECT_TRUE(fs::is_empty(staging));
}

// Ctrl-C at the prompt after a complete backup: the backup is done, the status says so.
TEST_F(TapeBackupTest, CtrlCAtThePromptAfterABackupIsSuccess) {
  MakeFloppy();
  StartWithTape(tape);
  Backup("", 0, "DISK01");
  ASSERT_TRUE(WaitToShow("Press Enter to continue.")) << Shown();
  session->SendWithoutWaiting("\x03");
  ASSERT_TRUE(MainScreenBack()) << Shown();
  EXPECT_EQ(Shown().find("ended with status"), npos) << Shown();
  EXPECT_EQ(ListTape(tape).size(), 1u);
}

// Any 40-character label is stored (here 120 bytes in UTF-8), after an old GNU-format backup
// whose 'V' header LIST and GNU tar still read.
TEST_F(TapeBackupTest, LongLabelsAfterOldBackups) {
  MakeFloppy();
  std::vector<std::string> old = {"tar",
                                  "--create",
                                  "--format=gnu",
                                  "--label=OLD",
                                  "--file=" + tape.string(),
                                  "-C",
                                  (directory / "disk").string()};
  for (const auto& entry : fs::directory_iterator(directory / "disk"))
    old.push_back(entry.path().filename().string());
  ASSERT_EQ(RunProgram(old).status, 0);
  std::string shades;
  for (int i = 0; i < 40; ++i) shades += "\u2591";
  const Ran backed_up = RunTape({"BACKUP", "A:", "/s/a/T=" + shades}, {"LC_ALL=C.UTF-8"});
  ASSERT_EQ(backed_up.status, 0) << backed_up.output;
  const Ran listed = RunTape({"LIST"}, {"LC_ALL=C.UTF-8"});
  EXPECT_TRUE(Says(listed.output, "   1  \"OLD\"")) << listed.output;
  EXPECT_TRUE(Says(listed.output, "   2  \"" + shades + "\"")) << listed.output;
  ExpectRestored(2);
  EXPECT_EQ(ListTape(tape)[1].label, shades);
}

// The failures of the disk and of its staging name their cause, and leave no tape file behind.
TEST_F(TapeBackupTest, DiskAndStagingFailuresNameTheirCause) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is needed to refuse the image";
  MakeFloppy();
  const fs::path locked = directory / "locked";
  fs::create_directories(locked);
  struct Case {
    std::vector<std::string> environment, before;
    std::string switches;
    rlim_t file_size_limit;
    std::string says;
    bool before_the_read;
  };
  const Case cases[] = {
      {{},
       {"strace", "-f", "-qq", "-o", "/dev/null", "-P", image.string(), "-e",
        "inject=openat:error=EACCES"},
       "/s/a",
       0,
       "Permission denied on " + image.string() + " (drive A:): make the disk image readable",
       false},
      {{"TAPE=" + (locked / "tape.tar").string()},
       {"strace", "-qq", "-o", "/dev/null", "-P", (locked / "tape.tar").string(), "-e",
        "inject=openat:error=EACCES"},
       "/s/a",
       0,
       "the folder cannot be written",
       true},
      {{}, {}, "/s/a", 30000, "failed (Wrote only", false},  // a first backup into a new file
      {{}, {}, "/s", 30000, "failed (Wrote only", false},
  };
  for (const Case& c : cases) {
    const Ran ran =
        RunTape({"BACKUP", R"(A:\*.*)", c.switches}, c.environment, c.before, c.file_size_limit);
    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_TRUE(Says(ran.output, c.says)) << ran.output;
    EXPECT_EQ(ran.output.find("-: "), npos) << ran.output;
    if (c.before_the_read) {
      EXPECT_EQ(ran.output.find("Reading drive"), npos) << ran.output;
    }
    EXPECT_FALSE(fs::exists(tape)) << c.says;
    EXPECT_FALSE(fs::exists(locked / "tape.tar"));
  }
  const Ran drive_b = RunTape({"BACKUP", R"(B:\*.*)", "/s/a"});
  EXPECT_EQ(drive_b.status, 1);
  EXPECT_EQ(drive_b.output.find("B::"), npos) << drive_b.output;
  std::istringstream lines(drive_b.output);
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
}

// A full TMPDIR says where the disk is staged and how much room it needs (a small tmpfs, as root).
TEST_F(TapeBackupTest, AFullTmpdirSaysSo) {
  MakeFloppy();
  const fs::path small = directory / "small";
  fs::create_directories(small);
  if (RunProgram({"mount", "-t", "tmpfs", "-o", "size=200k", "tmpfs", small.string()}).status != 0)
    GTEST_SKIP() << "a small tmpfs needs root";
  const Ran ran = RunTape({"BACKUP", "A:", "/s/a"}, {"TMPDIR=" + small.string()});
  RunProgram({"umount", small.string()});
  EXPECT_EQ(ran.status, 1);
  EXPECT_TRUE(
      Says(ran.output, "no room to stage the disk in " + small.string() + " (TMPDIR): it needs "))
      << ran.output;
  EXPECT_FALSE(fs::exists(tape));
}

// A backup that does not read back as the disk was read (here a tar that changes a staged file
// once it has written it) is a failure, and the tape is put back.
TEST_F(TapeBackupTest, ABackupThatReadsBackOtherwiseFails) {
  MakeFloppy();
  ASSERT_EQ(BackUp("FIRST").status, 0);
  const std::string first = ReadFile(tape);
  const fs::path bin = directory / "changing-bin";
  fs::create_directories(bin);
  const std::pair<std::string, std::string> changes[] = {
      {"printf x >> \"$file\"", "FILE01.DAT has another date on the tape"},
      {"cp -p \"$file\" \"$file.old\"; printf x | dd of=\"$file\" conv=notrunc 2>/dev/null; "
       "touch -r \"$file.old\" \"$file\"; rm \"$file.old\"",
       "FILE01.DAT differs from what was read from the disk"},
  };
  for (const auto& [change, says] : changes) {
    std::ofstream(bin / "tar") << "#!/bin/sh\n/usr/bin/tar \"$@\"; status=$?\n"
                               << "for word; do case \"$word\" in --directory=*) "
                               << "file=\"${word#--directory=}/FILE01.DAT\"; " << change
                               << ";; esac; done\nexit $status\n";
    fs::permissions(bin / "tar", fs::perms::owner_all);
    for (const std::string switches : {"/s/a", "/s"}) {
      const Ran ran = RunTape({"BACKUP", "A:", switches + "/T=CHANGED"},
                              {"PATH=" + bin.string() + ":/usr/bin:/bin"});
      EXPECT_EQ(ran.status, 1) << ran.output;
      EXPECT_TRUE(
          Says(ran.output, "The backup read back from " + tape.string() + " differs: " + says))
          << ran.output;
      EXPECT_TRUE(Says(ran.output, switches == "/s" ? "is as it was" : "are as they were, checked"))
          << ran.output;
      EXPECT_EQ(ReadFile(tape), first);
    }
  }
}

// REPAIR run on a terminal asks before it cuts; LIST and REPAIR of a tape file not made yet say so.
TEST_F(TapeBackupTest, RepairAsksOnATerminal) {
  MakeFloppy();
  EXPECT_TRUE(Says(RunTape({"LIST"}).output, "No backups on " + tape.string() + "."));
  EXPECT_TRUE(Says(RunTape({"REPAIR"}).output, "There is no tape file at " + tape.string()));
  EXPECT_FALSE(fs::exists(tape));
  ASSERT_EQ(BackUp("FIRST").status, 0);
  const auto first = fs::file_size(tape);
  ASSERT_EQ(BackUp("SECOND").status, 0);
  fs::resize_file(tape, first + 3000);
  for (const std::string answer : {"n", "y"}) {
    SessionOptions options;
    options.command = {TAPE_EXE_BINARY, "REPAIR"};
    options.environment["TAPE"] = tape.string();
    Start(options);
    ASSERT_TRUE(WaitToShow("[y/N]")) << Shown();
    EXPECT_TRUE(Says(Shown(), "dropping the damaged end (cut off")) << Shown();
    session->SendWithoutWaiting(answer + kEnter);
    ASSERT_TRUE(WaitToShow(answer == "y" ? "now holds 1 complete backup" : "Nothing was changed"))
        << Shown();
    EXPECT_EQ(fs::file_size(tape), answer == "y" ? first : first + 3000);
    session.reset();
  }
}

}  // namespace
}  // namespace tapefront::e2e
