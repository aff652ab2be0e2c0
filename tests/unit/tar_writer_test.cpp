// The archive writer read back by the tape index: every entry as given, extended headers only
// where ustar cannot say it, whole records, and a file that shrinks as it is read.
#include <gtest/gtest.h>

#include <algorithm>

#include "tar_fixture.h"
#include "tar_writer_fixture.h"

namespace tapefront::tape::archive {
namespace {

using namespace testing;

TEST(TarWriterTest, ReadBackByTheIndex) {
  const WriterTree tree = MakeWriterTree();
  StringSink sink;
  MemoryFiles files(tree.contents, 1000);
  const std::uint64_t written =
      WriteArchive(sink, ArchiveLabel{kWriterLabel, kWriterLabelTime}, tree.entries, files);
  EXPECT_EQ(written, sink.text.size());
  EXPECT_EQ(written % kRecordSize, 0u);
  EXPECT_TRUE(std::all_of(sink.write_sizes.begin(), sink.write_sizes.end(),
                          [](std::size_t size) { return size == kRecordSize; }));

  std::map<std::string, std::string> data;
  const TapeIndex index = Index(sink.text, CollectData(data, 777));
  EXPECT_EQ(index.end, TapeEnd::kClean) << index.damage;
  ASSERT_EQ(index.backups.size(), 1u);
  const Backup& backup = index.backups[0];
  EXPECT_EQ(backup.label, kWriterLabel);
  EXPECT_EQ(backup.date, kWriterLabelTime);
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
    if (!entry.folder) {
      EXPECT_EQ(data[entry.name], tree.contents.at(entry.name));
    }
    std::vector<std::string> keys;
    for (const auto& record : member.records) keys.push_back(record.first);
    EXPECT_EQ(keys, tree.records.at(entry.name));
  }
}

TEST(TarWriterTest, NoLabelAndNoEntriesIsAnEmptyArchive) {
  StringSink sink;
  MemoryFiles files({});
  EXPECT_EQ(WriteArchive(sink, std::nullopt, {}, files), kRecordSize);
  EXPECT_EQ(sink.text, std::string(kRecordSize, '\0'));
}

TEST(TarWriterTest, AFileThatShrinksStopsTheArchive) {
  const std::vector<ArchiveEntry> entries = {{"A.TXT", false, 10, 1'600'000'000, 0, 0644}};
  StringSink sink;
  MemoryFiles files(std::map<std::string, std::string>{{"A.TXT", "only 7"}});
  EXPECT_THROW(WriteArchive(sink, std::nullopt, entries, files), FileShrank);
}

}  // namespace
}  // namespace tapefront::tape::archive
