// The tape index over archives built block by block: every header kind, and damaged or hostile
// input (what real writers do not make).
#include <gtest/gtest.h>

#include "tar_fixture.h"

namespace tapefront::tape::archive {
namespace {

using namespace testing;

// The size handed to EndOfArchive is that of this archive alone, so its end is worked out from its
// own start even when several archives are strung into one tape. `blocks` has to be whole 512-byte
// blocks.
std::string Archive(const std::string& blocks) {
  return blocks + EndOfArchive(blocks.size());
}

// The folder and the hard link give a size of 512 with no data behind them. Their size has to be
// taken as 0, or the header after them would be skipped as data.
TEST(TapeIndexBuiltTest, HeaderKindsAndOverrides) {
  const std::string long_name = std::string(150, 'n') + "/file.txt";
  // The length is given because the literal holds zero bytes and would otherwise stop at the
  // first. 0x80 marks a binary number, here 2 * 256 + 88 = 600.
  const std::string base256_size("\x80\0\0\0\0\0\0\0\0\0\x02\x58", 12);
  // The 'L' text ends in a zero byte and the 'K' text does not, and both must give the bare name.
  // The size record of 4 beats the header's 99; both fill one block, so the next header is found
  // either way and the size and byte total tell them apart.
  const std::string blocks =
      Extension('g', PaxRecord("GNU.volume.label", "Mon label") + PaxRecord("comment", "c")) +
      Header("folder/", '5', 512) +
      WithField(Header("name.txt", '0', 3), field::kPrefix, "deep/er") + Padded("abc") +
      Extension('x', PaxRecord("path", long_name) + PaxRecord("mtime", "1500000000.25")) +
      Header("short", '0', 5) + Padded("12345") +
      Extension('L', "gnu/long/" + std::string(120, 'g') + std::string("\0", 1)) +
      Extension('K', std::string(110, 't')) + Header("ignored", '2', 0) +
      WithField(Header("big.bin", '0', 0), field::kSize, base256_size) +
      Padded(std::string(600, 'b')) + Extension('x', PaxRecord("size", "4")) +
      Header("sized", '0', 99) + Padded("wxyz") + Header("old-folder/", '\0', 0) +
      Header("hard", '1', 512) + Header("fifo", '6', 0);
  const TapeIndex index = Index(Archive(blocks));
  EXPECT_EQ(index.end, TapeEnd::kClean) << index.damage;
  ASSERT_EQ(index.backups.size(), 1u);
  const Backup& backup = index.backups[0];
  EXPECT_EQ(backup.label, "Mon label");
  EXPECT_EQ(backup.date, 1'600'000'000);
  EXPECT_EQ(backup.global_records.at("comment"), "c");

  const struct {
    std::string name;
    MemberType type;
    std::uint64_t size;
    std::int64_t mtime;
    std::uint32_t nanoseconds;
    std::string link;
  } expected[] = {
      {"folder", MemberType::kFolder, 0, 1'600'000'000, 0, ""},
      {"deep/er/name.txt", MemberType::kFile, 3, 1'600'000'000, 0, ""},
      {long_name, MemberType::kFile, 5, 1'500'000'000, 250'000'000, ""},
      {"gnu/long/" + std::string(120, 'g'), MemberType::kSymlink, 0, 1'600'000'000, 0,
       std::string(110, 't')},
      {"big.bin", MemberType::kFile, 600, 1'600'000'000, 0, ""},
      {"sized", MemberType::kFile, 4, 1'600'000'000, 0, ""},
      {"old-folder", MemberType::kFolder, 0, 1'600'000'000, 0, ""},
      {"hard", MemberType::kHardLink, 0, 1'600'000'000, 0, ""},
      {"fifo", MemberType::kOther, 0, 1'600'000'000, 0, ""},
  };
  ASSERT_EQ(backup.members.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Member& m = backup.members[i];
    EXPECT_EQ(m.name, expected[i].name) << i;
    EXPECT_EQ(m.type, expected[i].type) << i;
    EXPECT_EQ(m.size, expected[i].size) << i;
    EXPECT_EQ(m.mtime, expected[i].mtime) << i;
    EXPECT_EQ(m.mtime_nanoseconds, expected[i].nanoseconds) << i;
    EXPECT_EQ(m.link, expected[i].link) << i;
    EXPECT_EQ(m.mode, 0644u) << i;
  }
  // The four are name.txt, the long name, big.bin and sized; folders, links and the fifo add
  // neither to the count nor to the bytes.
  EXPECT_EQ(backup.files, 4);
  EXPECT_EQ(backup.bytes, 3u + 5 + 600 + 4);
  // A member starts at its first extended header; its data follows its own header.
  EXPECT_EQ(backup.members[0].header_offset, 1024u);
  EXPECT_EQ(backup.members[1].data_offset, 2048u);
  EXPECT_EQ(backup.members[2].header_offset, 2560u);
  // The extended header at 2560 and its records at 3072 take a block each, then the header named
  // "short" stands at 3584 and its data at 4096.
  EXPECT_EQ(backup.members[2].data_offset, 4096u);
  EXPECT_EQ(backup.members[2].records.at("mtime"), "1500000000.25");
  EXPECT_EQ(backup.members[3].header_offset, 4608u);
  EXPECT_TRUE(backup.members[3].records.empty());
}

// The 'V' header's time differs from the members' default, so the date shows which of the two it
// came from. The second archive has no label and must not inherit the first one's.
TEST(TapeIndexBuiltTest, VolumeHeaderIsTheLabelNotAMember) {
  const std::string archive =
      Archive(Header("DISK 01", 'V', 0, 1'700'000'000) + File("A.TXT", "a"));
  const TapeIndex index = Index(archive + Archive(File("B.TXT", "b")));
  ASSERT_EQ(index.backups.size(), 2u);
  EXPECT_EQ(index.backups[0].label, "DISK 01");
  EXPECT_EQ(index.backups[0].date, 1'700'000'000);
  ASSERT_EQ(index.backups[0].members.size(), 1u);
  EXPECT_EQ(index.backups[0].members[0].name, "A.TXT");
  EXPECT_EQ(index.backups[1].label, std::nullopt);
  EXPECT_EQ(index.backups[1].date, 1'600'000'000);  // its first member's
  EXPECT_EQ(index.backups[0].end, archive.size());
  EXPECT_EQ(index.backups[1].start, archive.size());
}

TEST(TapeIndexBuiltTest, ZeroBlocksBelongToTheArchiveBefore) {
  // Two zero blocks end the archive and the other five still count as part of it. The second
  // archive thus starts at 1024 + 7 * 512 = 4608, no multiple of 10240, so rounding up to a record
  // would miss it.
  const std::string first = File("A", "a") + Zeros(7 * kBlockSize);  // more than a record's end
  const std::string tape = first + Archive(File("B", "b"));
  const TapeIndex index = Index(tape);
  ASSERT_EQ(index.backups.size(), 2u);
  EXPECT_EQ(index.backups[0].end, first.size());
  EXPECT_EQ(index.backups[1].start, first.size());
  EXPECT_EQ(index.complete_end, tape.size());
  // An archive of zeros only is an empty archive.
  const TapeIndex empty = Index(Zeros(10240));
  ASSERT_EQ(empty.backups.size(), 1u);
  EXPECT_TRUE(empty.backups[0].members.empty());
  EXPECT_EQ(empty.complete_end, 10240u);
}

TEST(TapeIndexBuiltTest, DamageAndHostileInput) {
  const std::string good = Archive(File("GOOD", "g"));
  // The bit below the 0x80 mark is either the sign or worth 2^94, and neither reading gives a size
  // that fits 64 bits.
  const std::string base256_huge("\xc0\0\0\0\0\0\0\0\0\0\0\0", 12);
  const auto corrupted = [](std::string blocks) {
    blocks[0] = 'X';  // after the checksum was made
    return blocks;
  };
  // The flag says that another block of the sparse map follows the header, before any data.
  std::string sparse = WithField(Header("sparse", 'S', 0), field::kGnuSparseExtended, "\1");
  // Extended headers may hold 1 MiB: a header of just that size is read until the input ends,
  // while one of 2 MiB is refused. 600,000 bytes pass alone, but two such texts make 1,200,000,
  // over 1,048,576. The 'x' pair counts towards one member and the 'g' pair towards the whole
  // archive, but the count for 'L' starts anew with the next member, so that tape is clean.
  // Missing padding is a cut too: "abcde" has all its data but lacks 507 bytes.
  const struct {
    std::string tape;
    TapeEnd end;
    std::size_t backups;
    std::string damage;
  } cases[] = {
      {"", TapeEnd::kClean, 0, ""},
      {"plain text\n", TapeEnd::kNotAnArchive, 0, "not a tar archive"},
      {Padded("plain text\n"), TapeEnd::kNotAnArchive, 0, "not a tar archive"},
      {good + Padded("text"), TapeEnd::kDamaged, 1, "garbage after the last complete archive"},
      {good + "t", TapeEnd::kDamaged, 1, "cut off at the start of an archive"},
      {good + File("A", "a"), TapeEnd::kDamaged, 1, "cut off after A"},
      {good + Header("A", '0', 5) + "ab", TapeEnd::kDamaged, 1, "cut off inside A"},
      {good + Header("A", '0', 5) + "abcde", TapeEnd::kDamaged, 1, "cut off inside A"},
      {good + File("A", "a") + Zeros(kBlockSize), TapeEnd::kDamaged, 1,
       "cut off inside the end of the archive after A"},
      {good + File("A", "a").substr(0, 700), TapeEnd::kDamaged, 1, "cut off inside A"},
      {good + File("A", "a") + Zeros(kBlockSize) + File("B", "b"), TapeEnd::kDamaged, 1,
       "a lone zero block after A"},
      {File("A", "a") + corrupted(File("B", "b")), TapeEnd::kDamaged, 0,
       "a damaged header after A"},
      {Archive(WithField(Header("A", '0', 0), field::kSize, "12x")), TapeEnd::kDamaged, 0,
       "a damaged header at the start of an archive"},
      {Archive(WithField(Header("A", '0', 0), field::kSize, base256_huge)), TapeEnd::kDamaged, 0,
       "a damaged header"},
      // A size far beyond the input is read, not allocated.
      {WithField(Header("HUGE", '0', 0), field::kSize,
                 std::string("\x80\0\0\0\x40\0\0\0\0\0\0\0", 12)) +
           Zeros(4 * kBlockSize),
       TapeEnd::kDamaged, 0, "cut off inside HUGE"},
      {Header("x", 'L', 2 * 1024 * 1024) + Zeros(kBlockSize), TapeEnd::kDamaged, 0,
       "an oversized extended header"},
      {Header("x", 'x', 1024 * 1024) + Zeros(kBlockSize), TapeEnd::kDamaged, 0,
       "cut off inside an extended header"},
      // Endless extended headers for one member, or for the archive, add up to the same limit.
      {Archive(Extension('x', Padded(PaxRecord("a", std::string(600'000, 'a')))) +
               Extension('x', Padded(PaxRecord("b", std::string(600'000, 'b')))) + File("A", "a")),
       TapeEnd::kDamaged, 0, "an oversized extended header"},
      {Archive(Extension('g', PaxRecord("a", std::string(600'000, 'a'))) + File("A", "a") +
               Extension('g', PaxRecord("b", std::string(600'000, 'b'))) + File("B", "b")),
       TapeEnd::kDamaged, 0, "an oversized extended header after A"},
      {Archive(Extension('L', std::string(600'000, 'a')) + File("A", "a") +
               Extension('L', std::string(600'000, 'b')) + File("B", "b")),
       TapeEnd::kClean, 1, ""},
      {Archive(Extension('x', "5 path=abc\n") + File("A", "a")), TapeEnd::kDamaged, 0,
       "a damaged extended header"},
      {Archive(Extension('x', PaxRecord("size", "1x")) + File("A", "a")), TapeEnd::kDamaged, 0,
       "a damaged extended header"},
      {Archive(Extension('g', PaxRecord("mtime", "soon")) + File("A", "a")), TapeEnd::kDamaged, 0,
       "a damaged extended header"},
      {good + Extension('L', "LONG/NAME"), TapeEnd::kDamaged, 1, "cut off inside LONG/NAME"},
      {good + Extension('x', PaxRecord("path", "PAX/NAME")) + Header("P", '0', 0).substr(0, 9),
       TapeEnd::kDamaged, 1, "cut off inside PAX/NAME"},
      {good + sparse + Zeros(100), TapeEnd::kDamaged, 1, "cut off inside sparse"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const TapeIndex index = Index(c.tape);
    EXPECT_EQ(index.end, c.end) << i << " " << index.damage;
    EXPECT_EQ(index.backups.size(), c.backups) << i;
    // Compares the opening of the message, so a row may leave out its end, and a row with an empty
    // string accepts any message.
    EXPECT_EQ(index.damage.substr(0, c.damage.size()), c.damage) << i;
    if (c.end != TapeEnd::kClean) {
      // A damaged row with one backup has to begin with `good`, whose size is expected here.
      EXPECT_EQ(index.complete_end, c.backups == 1 ? good.size() : 0u) << i;
    }
  }
}

// The visitor takes 4 bytes of each member, so the index has to pass over the rest itself: 1532
// bytes for B, whose 1500 are padded to 1536. Otherwise the next header would be read from the
// middle of the data.
TEST(TapeIndexBuiltTest, VisitorReadsWhatItWantsAndTheRestIsSkipped) {
  const std::string tape = Archive(File("A", "first data") + File("B", std::string(1500, 'b'))) +
                           Archive(File("C", "third"));
  std::string seen;
  const TapeIndex index = Index(
      tape, [&](std::size_t number, const Backup& backup, const Member& member, MemberData& data) {
        EXPECT_EQ(&backup.members.back().name, &member.name);  // its members so far, this one last
        char buffer[4];
        const std::size_t got = data.Read(buffer, sizeof buffer);
        // All 4 bytes may be data, which leaves no room for a closing zero byte, so the returned
        // count says where the text ends.
        seen += std::to_string(number) + member.name + "=" + std::string(buffer, got) + ";";
      });
  EXPECT_EQ(seen, "0A=firs;0B=bbbb;1C=thir;");
  EXPECT_EQ(index.end, TapeEnd::kClean);
  EXPECT_EQ(index.backups.size(), 2u);
}

}  // namespace
}  // namespace tapefront::tape::archive
