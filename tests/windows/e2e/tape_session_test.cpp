// A real backup through tapefront.exe under wine: cmd.exe runs the Windows TAPE.EXE on drive A:,
// mapped to a folder of the test's own; the tape file it writes holds every file byte for byte,
// and TAPE.EXE lists and restores it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "console_session.h"
#include "program_fixture.h"
#include "tape/archive/tape_index.h"

namespace tapefront::test_support {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One test lays out three files, drives the backup through a ConsoleSession, then checks the tape
// twice: by indexing it in this process and by having TAPE.EXE list and restore it. StringSource
// hands the tape's bytes to the indexer, and AwaitAnyRow holds back the next key until the console
// asks for it. The order matters, since both later checks read the tape the session wrote.
constexpr KeyPress kTabPress{VK_TAB, 15, L'\t', 0};
constexpr KeyPress kEnterPress{VK_RETURN, 28, L'\r', 0};

class StringSource : public tape::archive::ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    // at_ never passes the end, so the subtraction cannot wrap; once all is read, part is 0, which
    // tells the reader the data has ended.
    const std::size_t part = std::min(size, bytes_.size() - at_);
    bytes_.copy(buffer, part, at_);
    at_ += part;
    return part;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Waits up to twenty seconds for a row of the console to begin with `text`.
::testing::AssertionResult AwaitAnyRow(ConsoleSession& session, const std::string& text) {
  std::string rows;
  for (int tries = 0; tries < 200; ++tries) {
    rows.clear();
    for (int row = 1; row <= 25; ++row) {
      const std::string shown = session.RowText(row);
      if (shown.starts_with(text)) return ::testing::AssertionSuccess();
      rows += "\n  |" + shown;
    }
    std::this_thread::sleep_for(100ms);
  }
  return ::testing::AssertionFailure() << "the console shows:" << rows;
}

TEST(WindowsTapeSessionTest, ABackupOfDriveAThroughTapefrontHoldsEveryFile) {
  const std::string work = std::string(E2E_WORK) + "/tape-session";
  const fs::path folder(WindowsPath(work));
  fs::remove_all(folder);
  // The 70003-byte file needs at least 18 reads of the 4096-byte buffer below; the others cover a
  // CR LF pair, a name with spaces in a subfolder, and a file of no bytes.
  const std::map<std::string, std::string> files = {
      {"ONE.TXT", "one\r\n"},
      {"DOCS/Long name of a report.doc", std::string(70000, 'r') + "end"},
      {"DOCS/EMPTY.DAT", ""}};
  for (const auto& [name, bytes] : files) {
    const fs::path file = folder / "disk" / fs::path(name);
    fs::create_directories(file.parent_path());
    // Binary mode keeps "\r\n" from becoming "\r\r\n", and the temporary stream closes the file at
    // the end of the statement.
    std::ofstream(file, std::ios::binary) << bytes;
  }
  SessionOptions options;
  options.comspec = "-";  // cmd.exe from the system folder
  // cmd.exe finds TAPE.EXE on the path wine adds to PATH.
  options.environment = {"TAPE=" + WindowsPath(work + "/tape.tar"),
                         "WINEPATH=" + WindowsPath(TAPE_EXE_FOLDER)};
  // The pane's shell needs the Linux path, hence work and not folder. With -n an a: link left by
  // an earlier run is replaced, not followed into its folder.
  options.pane_setup = "ln -sfn '" + work + "/disk' '" + WINE_PREFIX + "/dosdevices/a:'";
  {
    ConsoleSession session("TapeSession", options);
    ASSERT_TRUE(session.Started());
    session.Inject(kTabPress);
    session.Type(L"E2E01");
    session.Inject(kEnterPress);
    session.Inject(kEnterPress);
    ASSERT_TRUE(AwaitAnyRow(session, "Press Enter to continue."));
    // This Enter answers the prompt; the model has no such prompt, so its keys stop at the second
    // Enter after the label.
    session.Inject(kEnterPress);
    MemoryConsole model;
    RunProgramWith(model,
                   std::vector<std::string>{kTab} + Keys("E2E01") + std::vector{kEnter, kEnter});
    ASSERT_TRUE(session.Shows(model.screen())) << "rebuilt after the backup";
  }

  StringSource tape(Contents(folder / "tape.tar"));
  std::map<std::string, std::string> read;
  const tape::archive::TapeIndex index = tape::archive::IndexTape(
      tape, [&](std::size_t, const tape::archive::Backup&, const tape::archive::Member& member,
                tape::archive::MemberData& data) {
        if (member.type != tape::archive::MemberType::kFile) return;
        char buffer[4096];
        // The entry is made before the first read, so EMPTY.DAT appears with no bytes instead of
        // missing from the comparison with files.
        std::string& bytes = read[member.name];
        for (std::size_t got; (got = data.Read(buffer, sizeof buffer)) > 0;)
          bytes.append(buffer, got);
      });
  ASSERT_EQ(index.backups.size(), 1u) << index.damage;
  EXPECT_EQ(index.backups[0].label, "E2E01");
  EXPECT_EQ(read, files);

  // Listed and restored by TAPE.EXE itself, every file byte for byte.
  const std::wstring tape_exe =
      L"\"" + fs::path(WindowsPath(std::string(TAPE_EXE_FOLDER) + "/TAPE.EXE")).wstring() + L"\"";
  // The session's TAPE setting reached only the program in the pane; the commands below inherit
  // this process's environment.
  SetEnvironmentVariableW(L"TAPE", (folder / "tape.tar").c_str());
  // cmd.exe strips the first and last quote of such a line, so an outer pair is added to keep the
  // quotes around the two paths.
  const std::wstring list =
      L"\"" + tape_exe + L" LIST > \"" + (folder / "list.txt").wstring() + L"\"\"";
  ASSERT_EQ(_wsystem(list.c_str()), 0);
  EXPECT_NE(Contents(folder / "list.txt").find("\"E2E01\""), std::string::npos);
  const std::wstring restore =
      L"\"" + tape_exe + L" RESTORE 1 \"" + (folder / "restored").wstring() + L"\" > NUL\"";
  ASSERT_EQ(_wsystem(restore.c_str()), 0);
  for (const auto& [name, bytes] : files)
    EXPECT_EQ(Contents(folder / "restored" / fs::path(name)), bytes) << name;
}

}  // namespace
}  // namespace tapefront::test_support
