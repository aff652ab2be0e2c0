// Turning the backup line into a program and its arguments, and running it for real.
#include "launch/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "console/console.h"
#include "console/fatal.h"
#include "console/memory_console.h"
#include "console/posix/process.h"
#include "fake_log.h"

namespace tapefront {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Counts the hand-overs instead of making them.
class RunCommandTest : public ::testing::Test, public CommandHandOver {
 protected:
  // The fixture is itself the CommandHandOver that Run passes on, so these two counters show
  // whether a command line got as far as handing the screen over and whether it came back.
  void HandOver() override { ++handed_over; }
  void TakeBack() override { ++taken_back; }
  // The process id in the folder name keeps test processes running at the same time out of each
  // other's files.
  void SetUp() override {
    directory = fs::temp_directory_path() / ("tapefront-run-" + std::to_string(getpid()));
    fs::create_directories(directory);
    log = (directory / "log").string();
    // The same fake program is installed under two names: TAPE.EXE stands for a program started
    // directly, interpreter for the one COMSPEC names. ReadFakeLog later shows which words a run
    // received.
    fs::copy_file(FAKE_INTERPRETER, directory / "TAPE.EXE", fs::copy_options::overwrite_existing);
    fs::copy_file(FAKE_INTERPRETER, directory / "interpreter",
                  fs::copy_options::overwrite_existing);
    // A file created through a stream gets no execute permission, which is what the "Permission
    // denied" and "is not executable" cases rely on.
    std::ofstream(directory / "not-executable") << "#!/bin/sh\n";
    fs::create_directories(directory / "a-directory");
    setenv("FAKE_LOG", log.c_str(), 1);
    // The test folder comes first, so a bare TAPE.EXE resolves to the fake, while the system
    // folders remain for ordinary programs.
    setenv("PATH", (directory.string() + ":/usr/bin:/bin").c_str(), 1);
    // The environment belongs to the whole process, so values set by an earlier test would still
    // be here. Without COMSPEC the line is started directly; tests that want an interpreter set it
    // themselves.
    unsetenv("COMSPEC");
    unsetenv("FAKE_STATUS");
    unsetenv("FAKE_SIGNAL");
  }
  // The log goes with the folder, so the runs read by one test are never mixed with those of
  // another.
  void TearDown() override { fs::remove_all(directory); }

  CommandResult Run(std::string_view line) { return RunCommandLine(line, console.screen(), *this); }

  MemoryConsole console;
  fs::path directory;
  std::string log;
  int handed_over = 0;
  int taken_back = 0;
};

TEST_F(RunCommandTest, WithoutComspecTheFirstWordIsFoundOnPath) {
  // The raw string needs its own delimiter because the line contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early.
  const std::string line = R"-(TAPE.EXE BACKUP B:\*.* /s/a/T="a b;$(touch x)")-";
  EXPECT_TRUE(Run(line).Succeeded());
  // The quotes are gone but the blank inside them did not split the word, and the dollar
  // expression arrives as plain characters because no shell reads the line.
  const std::vector<Words> runs = {{"BACKUP", R"(B:\*.*)", "/s/a/T=a b;$(touch x)"}};
  EXPECT_EQ(test_support::ReadFakeLog(log), runs);
  // A shell would have run touch even inside the double quotes and left a file x in the current
  // folder.
  EXPECT_FALSE(fs::exists("x"));
  EXPECT_EQ(handed_over, 1);
  EXPECT_EQ(taken_back, 1);
}

TEST_F(RunCommandTest, WithComspecTheInterpreterGetsSlashCAndTheLine) {
  setenv("COMSPEC", (directory / "interpreter").c_str(), 1);
  // With an interpreter the line is not split: it must arrive as one argument after /C, with its
  // empty pair of quotes still in place.
  const std::string line = R"(TAPE.EXE BACKUP A:\*.* /s/a/T="")";
  Run(line);
  setenv("COMSPEC", "interpreter", 1);  // a bare name is looked up on PATH
  Run(line);
  // Both runs are in the same log, so two equal entries show that the full path and the bare name
  // lead to the same call.
  EXPECT_EQ(test_support::ReadFakeLog(log), (std::vector<Words>{{"/C", line}, {"/C", line}}));
}

TEST_F(RunCommandTest, StatusAndSignalOfTheCommand) {
  setenv("FAKE_STATUS", "3", 1);
  CommandResult result = Run("TAPE.EXE");
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_FALSE(result.Succeeded());
  // FAKE_STATUS is still 3 here, yet the second result has to report the signal.
  setenv("FAKE_SIGNAL", "TERM", 1);
  result = Run("TAPE.EXE");
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_FALSE(result.Succeeded());
}

TEST_F(RunCommandTest, AMissingProgramIsABadCommand) {
  // Three different reasons lead to the same answer: no such file, a file without execute
  // permission, and a folder.
  for (const char* line : {"NOSUCH.EXE BACKUP", "not-executable x", "a-directory x"}) {
    // The message is read from row 1, so each case has to start again at the top of an empty
    // screen.
    console.screen().ClearScreen();
    EXPECT_EQ(Run(line).exit_code, 127) << line;
    std::string text;
    // The message is 24 characters long and columns count from 1.
    for (int column = 1; column <= 24; ++column)
      text += static_cast<char>(console.screen().At(1, column).glyph);
    EXPECT_EQ(text, "Bad command or file name");
  }
  // A program that cannot be found is turned down before the screen is handed over, so the counter
  // stays at zero over all three cases.
  EXPECT_EQ(handed_over, 0);
}

TEST_F(RunCommandTest, AnInterpreterThatCannotStartIsFatalAndSaysWhy) {
  // The first three values contain a slash and are tried as paths, so the reason is the system's
  // own error text. The last is a bare name and fails in the PATH search instead.
  const std::pair<std::string, std::string> cases[] = {
      {"/no/such/interpreter", "No such file or directory"},
      {(directory / "a-directory").string(), "Is a directory"},
      {(directory / "not-executable").string(), "Permission denied"},
      {"no-such-interpreter", "not found on PATH"},
  };
  for (const auto& [comspec, reason] : cases) {
    setenv("COMSPEC", comspec.c_str(), 1);
    try {
      Run("TAPE.EXE");
      // Reached only if Run returns, which would mean that a broken COMSPEC was treated like a
      // missing program, with a status instead of a fatal error.
      ADD_FAILURE() << comspec;
    } catch (const FatalRaised& failure) {
      EXPECT_EQ(failure.message, "Illegal function call") << comspec;
      // The raised message stays the same for all cases; the COMSPEC value and the reason are kept
      // apart from it in FatalDetail.
      EXPECT_EQ(FatalDetail(), "COMSPEC=" + comspec + ": " + reason);
    }
  }
  EXPECT_EQ(handed_over, 0);
}

TEST_F(RunCommandTest, WithoutPathTheSystemsDefaultPathNeverTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(directory);  // which holds a TAPE.EXE
  // An unset PATH and an empty one must behave alike. An empty PATH entry traditionally means the
  // current folder, and that reading would start the TAPE.EXE lying there.
  for (bool unset : {true, false}) {
    if (unset) {
      unsetenv("PATH");
    } else {
      setenv("PATH", "", 1);
    }
    const CommandResult result = Run("TAPE.EXE BACKUP");
    EXPECT_EQ(result.exit_code, 127);
    // The default path differs between systems, so the expected sentence is built from SearchPath
    // instead of being written out.
    EXPECT_NE(result.not_started.find("TAPE.EXE was not found in the system's default path " +
                                      SearchPath("")),
              std::string::npos)
        << result.not_started;
    EXPECT_TRUE(Run("true").Succeeded());  // the system's own programs are still found
  }
  // The current folder is also process-wide, and TearDown is about to delete the one in use. The
  // missing log then proves that the local TAPE.EXE did not run.
  fs::current_path(before);
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(RunCommandTest, PathFirstThenTheHelperFolder) {
  const fs::path helpers = directory / "helpers";
  fs::create_directories(helpers);
  // TAPE.EXE now exists both on PATH and in the helper folder, which makes the search order
  // visible; HELPER.EXE exists only in the helper folder.
  for (const char* name : {"TAPE.EXE", "HELPER.EXE"}) {
    fs::copy_file(FAKE_INTERPRETER, helpers / name);
  }
  const std::string path = directory.string() + ":/usr/bin:/bin";
  // PlanDirect only works out which file would be started, so nothing runs here; an empty result
  // means that no program was found.
  EXPECT_EQ(PlanDirect("TAPE.EXE x", path, helpers.string())->program,
            (directory / "TAPE.EXE").string());
  EXPECT_EQ(PlanDirect("HELPER.EXE x", path, helpers.string())->program,
            (helpers / "HELPER.EXE").string());
  EXPECT_FALSE(PlanDirect("HELPER.EXE x", path, std::nullopt));
  EXPECT_FALSE(PlanDirect("./HELPER.EXE x", path, helpers.string()));  // a path stays a path
}

TEST_F(RunCommandTest, WhatWasLookedForAndWhere) {
  std::ofstream(directory / "other.exe") << "#!/bin/sh\n";
  const std::string dir = directory.string();
  const std::string path = dir + ":/usr/bin";
  // Each case holds the word looked for, the helper folder if there is one, and the full sentence.
  // A near miss found on PATH, such as other.exe for OTHER.EXE, is added after a semicolon.
  const std::tuple<const char*, std::optional<std::string>, std::string> cases[] = {
      {"NOSUCH.EXE", std::nullopt, "NOSUCH.EXE was not found on PATH."},
      {"NOSUCH.EXE", "/opt/helpers", "NOSUCH.EXE was not found on PATH nor in /opt/helpers."},
      {"not-executable", std::nullopt,
       "not-executable was not found on PATH; " + dir + "/not-executable is not executable."},
      {"OTHER.EXE", std::nullopt,
       "OTHER.EXE was not found on PATH; " + dir + "/other.exe differs only in case."},
      {"a-directory", std::nullopt,
       "a-directory was not found on PATH; " + dir +
           "/a-directory cannot be started: Is a directory."},
      {"./gone", std::nullopt, "./gone cannot be started: No such file or directory."},
  };
  for (const auto& [name, helpers, sentence] : cases)
    EXPECT_EQ(ExplainNotFound(name, path, helpers), sentence);
  // The same explanation must also reach the caller of a real run, through not_started.
  const CommandResult result = Run("OTHER.EXE BACKUP");
  EXPECT_EQ(result.exit_code, 127);
  EXPECT_NE(result.not_started.find("other.exe differs only in case"), std::string::npos);
}

TEST_F(RunCommandTest, LinesOver124CharactersAreRefused) {
  // RunCommand goes to the in-memory console, which records the line instead of starting it. The
  // line of 124 characters is recorded; the one of 125 throws first, so the count stays at one.
  EXPECT_NO_THROW(RunCommand(std::string(124, 'x')));
  EXPECT_THROW(RunCommand(std::string(125, 'x')), FatalRaised);
  EXPECT_EQ(console.commands().size(), 1u);
}

}  // namespace
}  // namespace tapefront
