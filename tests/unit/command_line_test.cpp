// Turning the backup line into a program and its arguments, and running it for real.
#include "console/posix/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "console/memory_console.h"
#include "console/posix/process.h"
#include "fake_log.h"

namespace tapefront {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

class RunCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = fs::temp_directory_path() / ("tapefront-run-" + std::to_string(getpid()));
    fs::create_directories(directory);
    log = (directory / "log").string();
    fs::copy_file(FAKE_INTERPRETER, directory / "TAPE.EXE", fs::copy_options::overwrite_existing);
    fs::copy_file(FAKE_INTERPRETER, directory / "interpreter",
                  fs::copy_options::overwrite_existing);
    std::ofstream(directory / "not-executable") << "#!/bin/sh\n";
    fs::create_directories(directory / "a-directory");
    setenv("FAKE_LOG", log.c_str(), 1);
    setenv("PATH", (directory.string() + ":/usr/bin:/bin").c_str(), 1);
    unsetenv("COMSPEC");
    unsetenv("FAKE_STATUS");
    unsetenv("FAKE_SIGNAL");
  }
  void TearDown() override { fs::remove_all(directory); }

  CommandResult Run(std::string_view line) {
    return RunCommandLine(
        line, console.screen(), [&] { ++handed_over; }, [&] { ++taken_back; });
  }

  MemoryConsole console;
  fs::path directory;
  std::string log;
  int handed_over = 0;
  int taken_back = 0;
};

TEST_F(RunCommandTest, WithoutComspecTheFirstWordIsFoundOnPath) {
  const std::string line = R"-(TAPE.EXE BACKUP B:\*.* /s/a/T="a b;$(touch x)")-";
  EXPECT_TRUE(Run(line).Succeeded());
  const std::vector<Words> runs = {{"BACKUP", R"(B:\*.*)", "/s/a/T=a b;$(touch x)"}};
  EXPECT_EQ(test_support::ReadFakeLog(log), runs);
  EXPECT_FALSE(fs::exists("x"));
  EXPECT_EQ(handed_over, 1);
  EXPECT_EQ(taken_back, 1);
}

TEST_F(RunCommandTest, WithComspecTheInterpreterGetsSlashCAndTheLine) {
  setenv("COMSPEC", (directory / "interpreter").c_str(), 1);
  const std::string line = R"(TAPE.EXE BACKUP A:\*.* /s/a/T="")";
  Run(line);
  setenv("COMSPEC", "interpreter", 1);  // a bare name is looked up on PATH
  Run(line);
  EXPECT_EQ(test_support::ReadFakeLog(log), (std::vector<Words>{{"/C", line}, {"/C", line}}));
}

TEST_F(RunCommandTest, StatusAndSignalOfTheCommand) {
  setenv("FAKE_STATUS", "3", 1);
  CommandResult result = Run("TAPE.EXE");
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_FALSE(result.Succeeded());
  setenv("FAKE_SIGNAL", "TERM", 1);
  result = Run("TAPE.EXE");
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_FALSE(result.Succeeded());
}

TEST_F(RunCommandTest, AMissingProgramIsABadCommand) {
  for (const char* line : {"NOSUCH.EXE BACKUP", "not-executable x", "a-directory x"}) {
    console.screen().ClearScreen();
    EXPECT_EQ(Run(line).exit_code, 127) << line;
    std::string text;
    for (int column = 1; column <= 24; ++column)
      text += static_cast<char>(console.screen().At(1, column).glyph);
    EXPECT_EQ(text, "Bad command or file name");
  }
  EXPECT_EQ(handed_over, 0);
}

TEST_F(RunCommandTest, AnInterpreterThatCannotStartIsFatal) {
  for (const std::string& comspec :
       {std::string("/no/such/interpreter"), (directory / "a-directory").string(),
        (directory / "not-executable").string()}) {
    setenv("COMSPEC", comspec.c_str(), 1);
    try {
      Run("TAPE.EXE");
      ADD_FAILURE() << comspec;
    } catch (const FatalRaised& failure) {
      EXPECT_EQ(failure.message, "Illegal function call") << comspec;
    }
  }
  EXPECT_EQ(handed_over, 0);
}

TEST_F(RunCommandTest, LinesOver124CharactersAreRefused) {
  EXPECT_NO_THROW(RunCommand(std::string(124, 'x')));
  EXPECT_THROW(RunCommand(std::string(125, 'x')), FatalRaised);
  EXPECT_EQ(console.commands().size(), 1u);
}

}  // namespace
}  // namespace tapefront
