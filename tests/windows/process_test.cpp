// The command run on Windows: the interpreter COMSPEC names, or cmd.exe from the system folder,
// gets "/C" and the line converted from code page 437, exactly; its exit code comes back whole.
#include "console/windows/process.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fake_comspec_log.h"

namespace tapefront {
namespace {

namespace fs = std::filesystem;

// Starts real child processes and judges them by error, exit code and the log the fake interpreter
// writes. The fixture steers the child through environment variables: SetUp puts COMSPEC, FAKE_LOG
// and FAKE_STATUS in a known state, a test overrides what it needs before the run, and Received
// reads the log afterwards. HereDirectory uses the running program's own path, so it still holds
// after a test has changed the current folder.
fs::path HereDirectory() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders.
    work_ =
        fs::temp_directory_path() / ("tapefront-process-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(work_);
    log_ = work_ / "log";
    // The fake interpreter appends to its log, so a leftover one would add old command lines to
    // Received.
    fs::remove(log_);
    SetEnvironmentVariableW(L"FAKE_LOG", log_.c_str());
    // Unset, the status reads as an empty string, which the fake interpreter turns into exit code
    // 0.
    SetEnvironmentVariableW(L"FAKE_STATUS", nullptr);
    SetEnvironmentVariableW(L"COMSPEC", fake_.c_str());
  }
  void TearDown() override {
    // Windows does not remove a folder that is a process's current one, and a test may have made
    // work_ just that.
    SetCurrentDirectoryW(HereDirectory().c_str());
    fs::remove_all(work_);
  }

  // The command lines the fake interpreter received, as UTF-8.
  std::vector<std::string> Received() {
    std::ifstream in(log_, std::ios::binary);
    return test_support::CommandLinesInFakeComspecLog(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }

  fs::path fake_ = HereDirectory() / "fake_comspec.exe";
  fs::path work_;
  fs::path log_;
};

TEST_F(ProcessTest, TheInterpreterGetsSlashCAndTheLineConvertedFromCodePage437) {
  // Byte 0x82 is é and 0xE1 is ß in code page 437; the log shows them in UTF-8 as C3 A9 and C3 9F.
  const InterpreterRun run = RunThroughInterpreter("TAPE.EXE BACKUP B:\\*.* /s/a/T=\"D\x82\xe1\"");
  EXPECT_EQ(run.error, 0u);
  EXPECT_TRUE(run.result.Succeeded());
  const std::vector<std::string> expected = {
      std::string("\"")
          .append(fake_.string())
          .append("\" /C TAPE.EXE BACKUP B:\\*.* /s/a/T=\"D\xc3\xa9\xc3\x9f\"")};
  EXPECT_EQ(Received(), expected);
}

TEST_F(ProcessTest, TheExitCodeComesBackWholeAndAnNtstatusReadsInHex) {
  // 9009 would come back as 49 if only the low eight bits were kept; 0xC000013A has its top bit
  // set and would be negative as a signed decimal.
  const std::pair<const wchar_t*, std::string> cases[] = {
      {L"3", "3"}, {L"9009", "9009"}, {L"0xC000013A", "0xC000013A"}};
  for (const auto& [status, text] : cases) {
    SetEnvironmentVariableW(L"FAKE_STATUS", status);
    const InterpreterRun run = RunThroughInterpreter("TAPE.EXE");
    EXPECT_EQ(run.error, 0u);
    EXPECT_EQ(run.result.ExitCodeText(), text);
    EXPECT_FALSE(run.result.Succeeded());
  }
}

TEST_F(ProcessTest, WithoutComspecCmdComesFromTheSystemFolderNeverTheCurrentOne) {
  SetEnvironmentVariableW(L"COMSPEC", nullptr);
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(InterpreterPath(), std::wstring(system) + L"\\cmd.exe");
  // A cmd.exe planted in the current folder must not run.
  fs::copy_file(fake_, work_ / "cmd.exe");
  SetCurrentDirectoryW(work_.c_str());
  const InterpreterRun run = RunThroughInterpreter("exit 7");
  EXPECT_EQ(run.error, 0u);
  // Exit code 7 shows that a real cmd.exe ran the line: the planted copy would have ended with 0
  // and left a line in the log.
  EXPECT_EQ(run.result.exit_code, 7);
  EXPECT_TRUE(Received().empty());
}

// The error, and for the report the interpreter as COMSPEC names it with the system's reason.
TEST_F(ProcessTest, AnInterpreterThatCannotStartIsAnError) {
  SetEnvironmentVariableW(L"COMSPEC", (work_ / "missing.exe").c_str());
  const InterpreterRun run = RunThroughInterpreter("TAPE.EXE");
  EXPECT_NE(run.error, 0u);
  const std::string start = "COMSPEC=" + (work_ / "missing.exe").string() + ": ";
  const std::string failure = InterpreterFailure(run);
  EXPECT_EQ(failure.substr(0, start.size()), start);
  EXPECT_GT(failure.size(), start.size() + 3) << failure;
  // System messages usually end in a line break, which must be gone for the report to stay on one
  // line.
  EXPECT_EQ(failure.find_first_of("\r\n"), std::string::npos) << failure;
}

// Without a console there is nothing to take over: one line on standard error, exit code 1.
// --help, and /? as Windows programs take it, need no console.
TEST_F(ProcessTest, WithoutAConsoleOnlyHelpWorks) {
  struct Case {
    std::wstring arguments;
    DWORD exit_code;
    std::string output_start;
  };
  const Case cases[] = {
      {L"", 1, "tapefront: standard input is not a console\r\n"},
      {L" --help", 0, "Usage: tapefront"},
      {L" /?", 0, "Usage: tapefront"},
  };
  for (const auto& test : cases) {
    // The child can use the file only if the handle is inheritable and CreateProcessW is also told
    // to inherit handles.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const fs::path output = work_ / "output";
    HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                              CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // A disk file as standard input is what makes the first case fail with "not a console".
    startup.hStdInput = file;
    startup.hStdOutput = file;
    startup.hStdError = file;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets a buffer of its own, not a
    // literal.
    std::wstring command_line = L"tapefront.exe" + test.arguments;
    // DETACHED_PROCESS keeps the child from inheriting the console this test may be running in.
    ASSERT_TRUE(CreateProcessW(TAPEFRONT_EXE, command_line.data(), nullptr, nullptr, TRUE,
                               DETACHED_PROCESS, nullptr, nullptr, &startup, &process));
    // Before the process ends, GetExitCodeProcess would report STILL_ACTIVE instead of its exit
    // code.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // The handle shares reading only, so left open it would make the next case's CreateFileW for
    // writing fail.
    CloseHandle(file);
    EXPECT_EQ(exit_code, test.exit_code);
    std::ifstream in(output, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.substr(0, test.output_start.size()), test.output_start);
    // The help must also name the interpreter used when COMSPEC is not set.
    if (test.exit_code == 0) {
      EXPECT_NE(text.find("cmd.exe from the system folder"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tapefront
