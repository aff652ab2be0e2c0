// The tape index over archives written by GNU tar and bsdtar at test time: members, labels,
// dates, offsets, member data, archives one after the other, and files cut off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tar_fixture.h"

namespace tapefront::tape::archive {
namespace {

namespace fs = std::filesystem;
using testing::StringSource;

constexpr std::int64_t kSeconds = 1'600'000'000;
constexpr std::uint32_t kNanoseconds = 250'000'000;
// Past the 100 bytes of a ustar name; ustar splits it into prefix and name.
const std::string kLongFolder = "DOCS/" + std::string(60, 'L') + "/" + std::string(60, 'M');
const std::string kPosixLabel = [] {
  std::string label;
  for (int i = 0; i < 40; ++i) label += "\u2591";  // 120 bytes of UTF-8
  return label;
}();

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Expected {
  MemberType type;
  std::string data;  // a file's
  std::string link;
};

// One writer's archive of the tree, and what the index should find in it.
struct Writer {
  std::string name;
  std::string command;  // ends in the option that names the archive; run in the tree
  std::optional<std::string> label;
  bool fractions;        // keeps the mtime's fraction of a second
  std::uint64_t record;  // what the archive's end is padded to
};

class TapeIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = fs::temp_directory_path() / ("tapefront-archive-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "tree" / kLongFolder);
    fs::create_directories(work / "tree" / "EMPTYDIR");
    std::string big;
    for (int i = 0; i < 3000; ++i) big += static_cast<char>(i * 7 % 251);
    Add("DOCS/README.TXT", "hello\n");
    Add(kLongFolder + "/BIG.BIN", big);
    Add("EMPTY.DAT", "");
    fs::create_symlink("DOCS/README.TXT", work / "tree" / "LINK");
    for (const auto& entry : fs::recursive_directory_iterator(work / "tree")) {
      if (entry.is_directory()) {
        expected[fs::relative(entry.path(), work / "tree").string()] = {MemberType::kFolder, "",
                                                                        ""};
      }
    }
    expected["LINK"] = {MemberType::kSymlink, "", "DOCS/README.TXT"};
    Run("cd '" + (work / "tree").string() + "' && find . -exec touch -h -d @1600000000.25 {} +");
  }
  void TearDown() override { fs::remove_all(work); }

  void Add(const std::string& name, const std::string& data) {
    std::ofstream(work / "tree" / name, std::ios::binary) << data;
    expected[name] = {MemberType::kFile, data, ""};
  }

  static void Run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The archive `writer` makes of the tree.
  std::string Write(const Writer& writer) {
    const fs::path out = work / (writer.name + ".tar");
    Run("cd '" + (work / "tree").string() + "' && " + writer.command + " '" + out.string() +
        "' DOCS EMPTY.DAT EMPTYDIR LINK");
    return Contents(out);
  }

  fs::path work;
  std::map<std::string, Expected> expected;
};

const Writer kWriters[] = {
    {"gnu", "tar --format=gnu --label=DISK01 -cf", "DISK01", false, 10240},
    {"posix", "tar --format=posix --label='" + kPosixLabel + "' -cf", kPosixLabel, true, 10240},
    {"bsdtar-pax", "bsdtar --format pax -cf", std::nullopt, true, 512},
    {"bsdtar-ustar", "bsdtar --format ustar -cf", std::nullopt, false, 512},
};

TEST_F(TapeIndexTest, EveryWriterMembersLabelsAndData) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    const std::int64_t before = std::time(nullptr);
    const std::string tape = Write(writer);
    const std::int64_t after = std::time(nullptr);
    std::map<std::string, std::string> data;
    // A source that hands out a few bytes at a time reads the same as one that fills the buffer.
    StringSource source(tape, 7);
    const TapeIndex index = IndexTape(source, testing::CollectData(data, 1000));
    EXPECT_EQ(index.end, TapeEnd::kClean) << index.damage;
    ASSERT_EQ(index.backups.size(), 1u);
    const Backup& backup = index.backups[0];
    EXPECT_EQ(backup.start, 0u);
    EXPECT_EQ(backup.end, tape.size());
    EXPECT_EQ(backup.end % writer.record, 0u);
    EXPECT_EQ(index.complete_end, tape.size());
    EXPECT_EQ(backup.label, writer.label);
    if (writer.label) {
      EXPECT_GE(backup.date, before);
      EXPECT_LE(backup.date, after);
    } else {
      EXPECT_EQ(backup.date, kSeconds);
    }
    EXPECT_EQ(backup.files, 3);
    EXPECT_EQ(backup.bytes, 3006u);

    ASSERT_EQ(backup.members.size(), expected.size());
    for (const Member& member : backup.members) {
      SCOPED_TRACE(member.name);
      ASSERT_EQ(expected.count(member.name), 1u);
      const Expected& e = expected.at(member.name);
      EXPECT_EQ(member.type, e.type);
      EXPECT_EQ(member.link, e.link);
      EXPECT_EQ(member.size, e.data.size());
      EXPECT_EQ(data[member.name], e.data);
      EXPECT_EQ(member.mtime, kSeconds);
      EXPECT_EQ(member.mtime_nanoseconds, writer.fractions ? kNanoseconds : 0u);
      const auto permissions = fs::symlink_status(work / "tree" / member.name).permissions();
      if (member.type != MemberType::kSymlink) {
        EXPECT_EQ(member.mode, static_cast<std::uint32_t>(permissions & fs::perms::mask));
      }
      EXPECT_EQ(member.data_offset % kBlockSize, 0u);
      EXPECT_EQ(tape.substr(member.data_offset, member.size), e.data);
      EXPECT_LT(member.header_offset, member.data_offset);
    }
  }
}

TEST_F(TapeIndexTest, ArchivesOneAfterTheOther) {
  std::string tape;
  std::vector<std::uint64_t> starts;
  for (const Writer& writer : kWriters) {
    starts.push_back(tape.size());
    tape += Write(writer);
  }
  const TapeIndex index = testing::Index(tape);
  EXPECT_EQ(index.end, TapeEnd::kClean) << index.damage;
  ASSERT_EQ(index.backups.size(), std::size(kWriters));
  for (std::size_t i = 0; i < index.backups.size(); ++i) {
    EXPECT_EQ(index.backups[i].start, starts[i]) << i;
    EXPECT_EQ(index.backups[i].end, i + 1 < starts.size() ? starts[i + 1] : tape.size()) << i;
    EXPECT_EQ(index.backups[i].label, kWriters[i].label) << i;
    EXPECT_EQ(index.backups[i].members.size(), expected.size()) << i;
    // Offsets count from the tape's start.
    for (const Member& member : index.backups[i].members) {
      EXPECT_EQ(tape.substr(member.data_offset, member.size), expected.at(member.name).data);
    }
  }
  EXPECT_EQ(index.complete_end, tape.size());
}

// A good archive, then one cut at many points: the first stays, the cut one is told.
TEST_F(TapeIndexTest, CutOffArchives) {
  const std::string first = Write(kWriters[0]);
  const std::string second = Write(kWriters[1]);
  const TapeIndex whole = testing::Index(first + second);
  ASSERT_EQ(whole.backups.size(), 2u);
  const Backup& cut = whole.backups[1];
  const auto member = [&](const std::string& name) {
    return *std::find_if(cut.members.begin(), cut.members.end(),
                         [&](const Member& m) { return m.name == name; });
  };
  const Member& big = member(kLongFolder + "/BIG.BIN");
  const Member& last = cut.members.back();
  const std::uint64_t archive_end = last.data_offset + (last.size + 511) / 512 * 512;
  const std::string big_name = kLongFolder + "/BIG.BIN";
  const std::pair<std::uint64_t, std::string> cases[] = {
      {cut.start + 100, "cut off at the start of an archive"},
      {cut.start + 700, "cut off inside an extended header at the start of an archive"},
      {cut.start + 1024, "cut off at the start of an archive"},
      {big.header_offset + 5, "cut off after "},
      {big.header_offset + 600, "cut off inside an extended header "},
      {big.data_offset - 1, "cut off inside " + big_name},
      {big.data_offset, "cut off inside " + big_name},
      {big.data_offset + 2999, "cut off inside " + big_name},
      {big.data_offset + 3000, "cut off inside " + big_name},  // in the padding
      {archive_end, "cut off after " + last.name},
      {archive_end + 512, "cut off inside the end of the archive after " + last.name},
      {archive_end + 1023, "cut off inside the end of the archive after " + last.name},
  };
  for (const auto& [at, damage] : cases) {
    SCOPED_TRACE(at);
    const TapeIndex index = testing::Index((first + second).substr(0, at));
    EXPECT_EQ(index.end, TapeEnd::kDamaged);
    EXPECT_EQ(index.damage.substr(0, damage.size()), damage) << index.damage;
    ASSERT_EQ(index.backups.size(), 1u);
    EXPECT_EQ(index.complete_end, first.size());
    // The cut archive as far as it goes: its label once read, its members up to the cut.
    ASSERT_TRUE(index.damaged);
    EXPECT_EQ(index.damaged->start, first.size());
    EXPECT_EQ(index.damaged->end, at);
    EXPECT_EQ(index.damaged->label, at >= cut.start + 1024 ? cut.label : std::nullopt);
    ASSERT_LE(index.damaged->members.size(), cut.members.size());
    for (std::size_t i = 0; i < index.damaged->members.size(); ++i) {
      EXPECT_EQ(index.damaged->members[i].name, cut.members[i].name);
    }
  }
  // Cut in the record's padding after its end, the archive is complete up to the cut.
  for (const std::uint64_t at : {archive_end + 1024, archive_end + 1536}) {
    const TapeIndex index = testing::Index((first + second).substr(0, at));
    EXPECT_EQ(index.end, TapeEnd::kClean) << at;
    ASSERT_EQ(index.backups.size(), 2u) << at;
    EXPECT_EQ(index.complete_end, at);
  }
}

TEST_F(TapeIndexTest, PlainTextBeforeOrAfterAnArchive) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "Line " + std::to_string(i) + " of a plain text file.\n";
  const TapeIndex alone = testing::Index(text);
  EXPECT_EQ(alone.end, TapeEnd::kNotAnArchive);
  EXPECT_TRUE(alone.backups.empty());
  const std::string archive = Write(kWriters[2]);
  const TapeIndex after = testing::Index(archive + text);
  EXPECT_EQ(after.end, TapeEnd::kDamaged);
  EXPECT_EQ(after.damage, "garbage after the last complete archive");
  EXPECT_EQ(after.complete_end, archive.size());
  EXPECT_FALSE(after.damaged);  // no archive was begun
}

}  // namespace
}  // namespace tapefront::tape::archive
