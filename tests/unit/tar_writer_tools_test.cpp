// The archive writer against the tools that will read its tapes: GNU tar and bsdtar list it in
// order, GNU tar finds the label, and both extract every byte, time and mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tar_writer_fixture.h"

namespace tapefront::tape::archive {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Hands one archive to the installed tar and bsdtar and compares what they list and extract with
// the entries it was written from. SetUp writes the shared tree to a file in a temporary folder of
// its own, and TearDown removes that folder. The tests run the tools through Output, with paths
// wrapped by Quoted, and then look at the extracted files with lstat and Contents.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Nothing inside is escaped, so the path must hold no single quote.
std::string Quoted(const fs::path& path) {
  std::string quoted(1, '\'');
  quoted.append(path.string()).append(1, '\'');
  return quoted;
}

// The command's output, with its exit status checked.
std::string Output(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, got);
  // pclose gives the wait status, which is 0 only when the shell exited by itself with status 0.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return output;
}

class TarWriterToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart; remove_all clears what an
    // earlier process with the same id left.
    work = fs::temp_directory_path() / ("tapefront-writer-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    archive = work / "tape.tar";
    StringSink sink;
    MemoryFiles files(tree.contents);
    WriteArchive(sink,
                 ArchiveLabel{kWriterLabel, kWriterLabelTime, {{"TAPEFRONT.volume", "DISK A"}}},
                 tree.entries, files);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a tool opens it.
    std::ofstream(archive, std::ios::binary) << sink.text;
  }
  void TearDown() override { fs::remove_all(work); }

  fs::path work;
  fs::path archive;
  WriterTree tree = MakeWriterTree();
};

TEST_F(TarWriterToolsTest, ListedInOrderWithTheLabel) {
  std::string names;
  for (const ArchiveEntry& entry : tree.entries) {
    names += entry.name + (entry.folder ? "/\n" : "\n");
  }
  const std::string quoted = Quoted(archive);
  // GNU tar lists the label as a first name of its own, while bsdtar leaves it out.
  EXPECT_EQ(Output("tar -tf " + quoted), kWriterLabel + "\n" + names);
  EXPECT_EQ(Output("bsdtar -tf " + quoted), names);
  EXPECT_EQ(Output("tar --test-label -f " + quoted), kWriterLabel + "\n");
}

TEST_F(TarWriterToolsTest, ExtractedByteForByteWithTimesAndModes) {
  // GNU tar would warn of the time before 1970, which it restores all the same.
  for (const std::string tool : {"tar --warning=no-timestamp", "bsdtar"}) {
    SCOPED_TRACE(tool);
    // The folder is named by the tool's first word, "tar" or "bsdtar", so neither extracts over
    // the other's files.
    const fs::path into = work / tool.substr(0, tool.find(' '));
    fs::create_directories(into);
    Output(tool + " -xpf " + Quoted(archive) + " -C " + Quoted(into));
    for (const ArchiveEntry& entry : tree.entries) {
      SCOPED_TRACE(entry.name);
      // Folders are checked as well: creating a file changes its folder's time, so theirs match
      // only if the tool sets them after filling them.
      struct stat status {};
      ASSERT_EQ(lstat((into / entry.name).c_str(), &status), 0);
      EXPECT_EQ(S_ISDIR(status.st_mode), entry.folder);
      EXPECT_EQ(status.st_mode & 07777, entry.mode);
      EXPECT_EQ(status.st_mtim.tv_sec, entry.mtime);
      EXPECT_EQ(status.st_mtim.tv_nsec, entry.mtime_nanoseconds);
      if (!entry.folder) {
        EXPECT_EQ(Contents(into / entry.name), tree.contents.at(entry.name));
      }
    }
  }
}

}  // namespace
}  // namespace tapefront::tape::archive
