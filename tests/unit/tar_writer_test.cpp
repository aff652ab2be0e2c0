// The archive writer read back by the tape index: every entry as given, extended headers only
// where ustar cannot say it, whole records, and a file that shrinks as it is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "tar_fixture.h"
#include "tar_writer_fixture.h"

namespace tapefront::tape::archive {
namespace {

using namespace testing;

// Writes archives into memory and reads them back through the tape index, so that the writer is
// checked against the entries it was given. MakeWriterTree supplies the entries, the contents and
// the record keys expected of each entry. MemoryFiles serves the bytes, StringSink keeps the
// archive and the size of each write, and Index parses the result. The pieces of 1000 and 777
// bytes used here are not multiples of the 512-byte block, so reads on both sides cross block
// edges. The later tests take names at the ustar limits, an empty archive, refused names and a
// file shorter than its entry.
TEST(TarWriterTest, ReadBackByTheIndex) {
  const WriterTree tree = MakeWriterTree();
  StringSink sink;
  MemoryFiles files(tree.contents, 1000);
  const ArchiveLabel label{kWriterLabel, kWriterLabelTime, {{"TAPEFRONT.volume", "DISK A"}}};
  const std::uint64_t written = WriteArchive(sink, label, tree.entries, files);
  EXPECT_EQ(written, sink.text.size());
  EXPECT_EQ(written % kRecordSize, 0u);
  // The total alone would not show a short write made up for by another, so the size of each write
  // is checked too.
  EXPECT_TRUE(std::all_of(sink.write_sizes.begin(), sink.write_sizes.end(),
                          [](std::size_t size) { return size == kRecordSize; }));

  std::map<std::string, std::string> data;
  const TapeIndex index = Index(sink.text, CollectData(data, 777));
  EXPECT_EQ(index.end, TapeEnd::kClean) << index.damage;
  ASSERT_EQ(index.backups.size(), 1u);
  const Backup& backup = index.backups[0];
  EXPECT_EQ(backup.label, kWriterLabel);
  EXPECT_EQ(backup.date, kWriterLabelTime);
  EXPECT_EQ(backup.global_records.at("TAPEFRONT.volume"), "DISK A");
  EXPECT_EQ(backup.end, written);
  ASSERT_EQ(backup.members.size(), tree.entries.size());
  for (std::size_t i = 0; i < tree.entries.size(); ++i) {
    const ArchiveEntry& entry = tree.entries[i];
    const Member& member = backup.members[i];
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(member.name, entry.name);
    EXPECT_EQ(member.type, entry.folder ? MemberType::kFolder : MemberType::kFile);
    EXPECT_EQ(member.size, entry.size);
    EXPECT_EQ(member.mtime, entry.mtime);
    EXPECT_EQ(member.mtime_nanoseconds, entry.mtime_nanoseconds);
    EXPECT_EQ(member.mode, entry.mode);
    // CollectData adds nothing for a file without bytes; for EMPTY.DAT the lookup in data creates
    // the empty string that is then compared.
    if (!entry.folder) {
      EXPECT_EQ(data[entry.name], tree.contents.at(entry.name));
    }
    // The whole list of keys is compared, so a record that was not needed fails the test just as a
    // missing one does.
    std::vector<std::string> keys;
    for (const auto& record : member.records) keys.push_back(record.first);
    EXPECT_EQ(keys, tree.records.at(entry.name));
  }
}

// Names at the edges of the ustar name (100 bytes) and prefix (155 bytes, up to a '/').
TEST(TarWriterTest, UstarNameAndPrefixOrAPathRecord) {
  // The three together take 152 bytes. Split at the first '/', the name would be 101 bytes, one
  // too many; split at the second, the prefix is 101 bytes and the name 50.
  const std::string a(50, 'a'), b(50, 'b'), c(50, 'c');
  const std::tuple<std::string, bool, bool> cases[] = {
      // name, folder, needs a path record
      {std::string(100, 'n'), false, false},
      {std::string(101, 'n'), false, true},
      {std::string(99, 'f'), true, false},  // stored with its '/'
      {std::string(100, 'f'), true, true},
      {"p/" + std::string(100, 'n'), false, false},
      {"p/" + std::string(101, 'n'), false, true},
      {std::string(155, 'p') + "/" + std::string(100, 'n'), false, false},
      {std::string(156, 'p') + "/" + std::string(10, 'n'), false, true},
      {a + "/" + b + "/" + c, false, false},  // split at the second '/'
      {"caf\xc3\xa9", false, true},
  };
  for (const auto& [name, folder, path_record] : cases) {
    StringSink sink;
    MemoryFiles files(std::map<std::string, std::string>{{name, "x"}});
    WriteArchive(sink, std::nullopt, {{name, folder, folder ? 0u : 1u, 1, 0, 0644}}, files);
    const TapeIndex index = Index(sink.text);
    ASSERT_EQ(index.backups.size(), 1u) << name;
    ASSERT_EQ(index.backups[0].members.size(), 1u) << name;
    const Member& member = index.backups[0].members[0];
    EXPECT_EQ(member.name, name);
    EXPECT_EQ(member.records.count("path"), path_record ? 1u : 0u) << name;
  }
}

TEST(TarWriterTest, NoLabelAndNoEntriesIsAnEmptyArchive) {
  StringSink sink;
  MemoryFiles files({});
  EXPECT_EQ(WriteArchive(sink, std::nullopt, {}, files), kRecordSize);
  EXPECT_EQ(sink.text, std::string(kRecordSize, '\0'));
}

TEST(TarWriterTest, OnlyPlainRelativeNames) {
  // The last name is given its length, as a plain literal would end at the NUL and become the
  // valid name "A".
  const std::string names[] = {"",    "/ETC/PASSWD", "A/../../B", "..",
                               "./A", "A//B",        "A/",        std::string("A\0B", 3)};
  for (const std::string& name : names) {
    StringSink sink;
    // Each name has contents, so the lookup in MemoryFiles cannot throw std::out_of_range in place
    // of the expected exception.
    MemoryFiles files(std::map<std::string, std::string>{{name, ""}});
    EXPECT_THROW(WriteArchive(sink, std::nullopt, {{name, false, 0, 0, 0, 0644}}, files),
                 std::invalid_argument)
        << ::testing::PrintToString(name);
  }
}

TEST(TarWriterTest, AFileThatShrinksStopsTheArchive) {
  // The entry promises 10 bytes but the source holds 6: reads give those 6 and then 0.
  const std::vector<ArchiveEntry> entries = {{"A.TXT", false, 10, 1'600'000'000, 0, 0644}};
  StringSink sink;
  MemoryFiles files(std::map<std::string, std::string>{{"A.TXT", "only 7"}});
  EXPECT_THROW(WriteArchive(sink, std::nullopt, entries, files), FileShrank);
}

}  // namespace
}  // namespace tapefront::tape::archive
