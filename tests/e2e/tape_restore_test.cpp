// Getting the files back with the companion: DIR, RESTORE to a folder and to a fresh floppy
// image, VERIFY against a disk, hostile and damaged tapes, old backups, and the progress line
// while a slow disk is read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "session_fixture.h"
#include "tape_programs.h"
#include "tar_fixture.h"

namespace tapefront::e2e {
namespace {

namespace fs = std::filesystem;
namespace tar = tape::archive::testing;
// Each test runs TAPE.EXE as a child process and judges it by its exit status, its text and the
// files it leaves. MakeFloppy builds the folder `source` and copies it onto a floppy image, Backup
// puts that disk on `tape`, and a restored folder is compared with Tree(source), so `source`
// serves as the expected result. What a host folder cannot show, the DOS attributes, is compared
// between disks through Attributes. Tapes that BACKUP would not write are put together header by
// header and go through HostileTape. The tests share paths, not files: a test has to make its
// floppy and its tape before it runs a command on them.
constexpr auto npos = std::string::npos;

// A file that cannot be opened reads as an empty string, so a test that cares whether a file is
// there has to ask fs::exists as well.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each file below `folder` with its content and modification time, folders as "<DIR>".
std::map<std::string, std::string> Tree(const fs::path& folder) {
  // The value is the time in whole seconds, a blank and the bytes: README, dated 2001-02-03
  // 04:05:06 UTC, starts with "981173106 ". Folder dates are left out of the comparison, so a
  // restore that gives a folder another date still passes.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    struct stat status {};
    // lstat looks at a link itself, so a link to a folder is not taken for a folder here.
    lstat(entry.path().c_str(), &status);
    tree[name] = S_ISDIR(status.st_mode)
                     ? "<DIR>"
                     : std::to_string(status.st_mtime) + " " + ReadFile(entry.path());
  }
  return tree;
}

class TapeRestoreTest : public SessionTest {
 protected:
  // The paths hang off `directory` from the base fixture. `tape` is only named here: the first
  // Backup or HostileTape creates the file.
  void SetUp() override {
    SessionTest::SetUp();
    setenv("TZ", "UTC", 1);  // DOS dates are local times: one zone for mtools, tar and us
    tape = directory / "tape.tar";
    source = directory / "disk";
    // The two image names must agree with what Image() builds, as mformat and mcopy get the image
    // by path while TAPE.EXE reaches it through these drive letters. The temporary stream closes
    // at the end of the statement, so the file is complete before a program reads it.
    std::ofstream(directory / "mtoolsrc")
        << "drive a: file=\"" << (directory / "a.img").string() << "\"\n"
        << "drive b: file=\"" << (directory / "b.img").string() << "\"\n";
  }

  // TAPE.EXE with the test's drives and tape.
  Ran Tape(const std::vector<std::string>& words) {
    // `env` sets the variables for this one run; TZ comes down from SetUp. The words go to the
    // program as they are, with no shell to split or expand them.
    std::vector<std::string> command = {"env", "MTOOLSRC=" + (directory / "mtoolsrc").string(),
                                        "TAPE=" + tape.string(), TAPE_EXE_BINARY};
    command.insert(command.end(), words.begin(), words.end());
    return RunProgram(command);
  }
  Ran Mtools(std::vector<std::string> command) {
    command.insert(command.begin(), {"env", "MTOOLSRC=" + (directory / "mtoolsrc").string()});
    return RunProgram(command);
  }

  // A formatted floppy in `drive` labelled "MY DISK", made from `source`: nested folders, names
  // with blanks and commas, an empty folder, dates of 2001 and 2003, and every DOS attribute.
  void MakeFloppy(char drive, std::size_t scale = 1) {
    // The sizes add up to 700 + 3 + 4096 + 30000 + 1 + 20000 + 0 = 54,800 bytes in 7 files, and
    // with EMPTY there are 4 folders. Expected texts further down spell out these totals, so a
    // change here has to be carried over to them. With `scale` 8 the data is 438,400 bytes, which
    // still fits a 1.44 MB disk.
    const std::pair<std::string, std::size_t> files[] = {
        {"README", 700},          {"ONE.TXT", 3},
        {"SYS.BIN", 4096},        {"DOCS/Report 1,2.doc", 30000},
        {"DOCS/OLD/NOTE.TXT", 1}, {"MY GAMES/level 01", 20000},
        {"MY GAMES/level 02", 0},
    };
    int number = 0;
    for (const auto& [name, size] : files) {
      fs::create_directories((source / name).parent_path());
      std::string data(size * scale, '\0');
      // Byte i of file `number` is (i * 31 + number) % 251, so each file that is not empty starts
      // with its own number: README with 0, ONE.TXT with 1, SYS.BIN with 2. The damaged-tape test
      // computes README's first bytes with the same formula.
      for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(number)) % 251);
      std::ofstream(source / name, std::ios::binary) << data;
      ++number;
    }
    fs::create_directories(source / "EMPTY");
    using namespace std::chrono;
    // FAT keeps times in steps of two seconds. The 6 seconds are even and come back unchanged; an
    // odd number would not, and the Tree comparisons would fail.
    const auto at = [](int year_number) {
      return file_clock::from_sys(time_point_cast<system_clock::duration>(
          sys_days{year(year_number) / 2 / 3} + hours(4) + minutes(5) + seconds(6)));
    };
    // The dates are set after everything has been created, because adding a file to a folder
    // changes the folder's own date.
    for (const auto& entry : fs::recursive_directory_iterator(source))
      fs::last_write_time(entry.path(), at(2001));
    // This has to follow the loop, which dates ONE.TXT 2001 like the rest.
    fs::last_write_time(source / "ONE.TXT", at(2003));
    const std::string image = Image(drive).string();
    // A failed ASSERT leaves only this helper, not the test that called it, and it compiles only
    // in a function that returns void.
    ASSERT_EQ(
        RunProgram({"mformat", "-i", image, "-C", "-f", "1440", "-v", "MY DISK", "::"}).status, 0);
    std::vector<std::string> copy = {"mcopy", "-i", image, "-s", "-m"};
    // Only the top entries are named; -s takes along what is below them and -m keeps the dates.
    for (const auto& entry : fs::directory_iterator(source)) copy.push_back(entry.path().string());
    copy.push_back("::/");
    ASSERT_EQ(RunProgram(copy).status, 0);
    // mcopy leaves the archive attribute on what it copies, so ONE.TXT ends up as RHA, SYS.BIN as
    // S alone, and the other files as A.
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"+r", "+h", "::/ONE.TXT"},
          {"+s", "-a", "::/SYS.BIN"},
          {"+h", "::/MY GAMES"}}) {
      std::vector<std::string> mattrib = {"mattrib", "-i", image};
      mattrib.insert(mattrib.end(), change.begin(), change.end());
      ASSERT_EQ(RunProgram(mattrib).status, 0);
    }
  }

  // 'A' and 'a' both give a.img, the file that mtoolsrc assigns to drive a:.
  fs::path Image(char drive) const {
    return directory / (std::string(1, static_cast<char>(std::tolower(drive))) + ".img");
  }

  // The disk gets no label, so a label found on it later was put there by the restore. Called
  // again for the same drive, it gives an empty disk once more.
  void FreshFloppy(char drive) {
    const std::string image = Image(drive).string();
    ASSERT_EQ(RunProgram({"mformat", "-i", image, "-C", "-f", "1440", "::"}).status, 0);
  }

  // The attributes of each entry on the disk, in name order.
  std::set<std::string> Attributes(char drive) {
    const std::string root = {drive, ':', '/'};
    std::istringstream listing(Mtools({"mattrib", "-/", root}).output);
    std::set<std::string> lines;
    for (std::string line; std::getline(listing, line);) {
      // The drive letter in front of the path becomes X, so A:/ONE.TXT and B:/ONE.TXT both read
      // X:/ONE.TXT and the listings of two drives can be compared. Searching for the whole "A:/"
      // keeps the A of the archive attribute from being replaced instead.
      if (const std::size_t at = line.find(root); at != npos) line[at] = 'X';
      lines.insert(line);
    }
    return lines;
  }

  // `switches` is one word, as typed on a DOS command line: "/s/T=FIRST" starts the tape over,
  // while "/s/a/T=SECOND" adds a backup after those already there.
  void Backup(const std::string& switches) {
    const Ran backed_up = Tape({"BACKUP", "A:\\*.*", switches});
    ASSERT_EQ(backed_up.status, 0) << backed_up.output;
  }

  // A tape of one archive that holds `members` and a good file after them.
  void HostileTape(const std::string& members) {
    // GOOD.TXT is harmless by itself. If it is missing after a refused restore, the whole tape was
    // refused and not just the bad member.
    const std::string archive = members + tar::File("GOOD.TXT", "good\n");
    std::ofstream(tape, std::ios::binary) << archive << tar::EndOfArchive(archive.size());
  }

  fs::path tape;
  fs::path source;
};

// A header without data. The types are those of tar: '1' a hard link, '2' a symbolic link, and '5'
// a folder, for which `target` is empty.
std::string Link(const std::string& name, char type, const std::string& target) {
  return tar::WithField(tar::Header(name, type, 0), tape::archive::field::kLinkName, target);
}

TEST_F(TapeRestoreTest, ABackupComesBackToAFolderAndToAFreshFloppyWithDatesAndAttributes) {
  MakeFloppy('A');
  // Attributes and tree are taken now, because ONE.TXT in `source` is overwritten before the first
  // backup is restored.
  const std::set<std::string> attributes = Attributes('A');
  const auto tree = Tree(source);
  Backup("/s/T=FIRST");
  // A second backup of a changed disk: RESTORE 1 takes the first one's files and only those.
  std::ofstream(source / "ONE.TXT") << "changed";
  // The changed file goes onto the disk under a new name, so only the second backup holds NEW.TXT.
  // If RESTORE 1 mixed the two backups, NEW.TXT would turn up in the restored tree.
  ASSERT_EQ(Mtools({"mcopy", "-o", (source / "ONE.TXT").string(), "a:/NEW.TXT"}).status, 0);
  Backup("/s/a/T=SECOND");

  const Ran listed = Tape({"DIR", "1"});
  EXPECT_EQ(listed.status, 0) << listed.output;
  // The columns are attributes, date and time without seconds, size or <DIR>, and the name with
  // backslashes. The blanks are part of what is checked.
  for (const std::string& line :
       {"Backup 1 of 2 on " + tape.string() + ": \"FIRST\", ", std::string("Disk label MY DISK"),
        std::string("Backed up \\*.* /s"),
        std::string("RHA   2003-02-03 04:05             3  ONE.TXT"),
        std::string("S     2001-02-03 04:05          4096  SYS.BIN"),
        std::string("H     2001-02-03 04:05  <DIR>         MY GAMES"),
        std::string("A     2001-02-03 04:05         30000  DOCS\\Report 1,2.doc"),
        std::string("7 files, 54,800 bytes, 4 folders")}) {
    EXPECT_NE(listed.output.find(line), npos) << line << "\n" << listed.output;
  }
  EXPECT_NE(Tape({"DIR"}).output.find("Backup 2 of 2"), npos);  // the last one

  const Ran restored = Tape({"RESTORE", "1", (directory / "back").string()});
  ASSERT_EQ(restored.status, 0) << restored.output;
  // 54,800 bytes are about 0.05 MB, shown with one decimal as 0.1.
  EXPECT_NE(restored.output.find("7 files, 0.1 MB restored to "), npos) << restored.output;
  auto back = Tree(directory / "back");
  EXPECT_EQ(back, tree);

  FreshFloppy('B');
  const Ran to_floppy = Tape({"RESTORE", "1", "B:"});
  ASSERT_EQ(to_floppy.status, 0) << to_floppy.output;
  EXPECT_EQ(Attributes('B'), attributes);
  // FreshFloppy gave B: no label, so MY DISK can only have come from the backup.
  EXPECT_NE(Mtools({"mlabel", "-s", "b:"}).output.find("MY DISK"), npos);
  const Ran verified = Tape({"VERIFY", "1", "B:"});
  EXPECT_EQ(verified.status, 0) << verified.output;
  EXPECT_NE(verified.output.find("Backup 1 matches the disk in B:, 7 files."), npos)
      << verified.output;
  fs::create_directories(directory / "from b");
  // mcopy expands the * itself, as no shell is involved; -m brings the dates along for the Tree
  // comparison.
  ASSERT_EQ(Mtools({"mcopy", "-s", "-m", "b:/*", (directory / "from b").string() + "/"}).status, 0);
  EXPECT_EQ(Tree(directory / "from b"), tree);

  // Plain GNU tar, for someone without the companion, restores the files and ignores the
  // companion's records.
  fs::create_directories(directory / "plain");
  const Ran plain = RunProgram({"tar", "-xf", tape.string(), "-C", (directory / "plain").string()});
  EXPECT_EQ(plain.status, 0);
  // RunProgram collects standard error too, so an empty output also rules out warnings. tar stops
  // at the zero blocks that end the first archive and does not reach the second backup.
  EXPECT_EQ(plain.output, "");
  EXPECT_EQ(Tree(directory / "plain"), tree);
}

TEST_F(TapeRestoreTest, HostileTapesPutNothingOutsideTheTarget) {
  const fs::path outside = directory / "outside";
  const fs::path target = directory / "target";
  fs::create_directories(outside);
  struct Case {
    std::string members;
    std::string named;
  };
  // Each case breaks one rule, and `named` is the member and reason expected in the message.
  // DOCS/../../outside/UP.TXT starts harmlessly: DOCS/.. is the target again, and the next ..
  // leaves it, so looking at the first part of a name is not enough. The link IN stays inside the
  // target, yet writing through it is refused as well. Types '3' and '6' are a character device
  // and a FIFO.
  const Case cases[] = {
      {tar::File(outside.string() + "/ABS.TXT", "x"),
       outside.string() + "/ABS.TXT: an absolute name"},
      {tar::File("../outside/UP.TXT", "x"), "../outside/UP.TXT: a name that goes up with .."},
      {tar::File("DOCS/../../outside/UP.TXT", "x"),
       "DOCS/../../outside/UP.TXT: a name that goes up"},
      {Link("OUT", '2', "../outside"), "OUT: a link out of the target (to ../outside)"},
      {Link("OUT", '2', outside.string()) + tar::File("OUT/EVIL.TXT", "x"),
       "OUT/EVIL.TXT: would be written through the link OUT"},
      {Link("IN", '2', "DOCS") + tar::File("IN/EVIL.TXT", "x"),
       "IN/EVIL.TXT: would be written through the link IN"},
      {Link("HARD", '1', (outside / "SECRET").string()), "HARD: a hard link out of the target"},
      {Link("HARD", '1', "NOT/THERE"), "HARD: a hard link to NOT/THERE, which is no file"},
      {tar::Header("DEV", '3', 0), "DEV: a device or other special file"},
      {tar::Header("FIFO", '6', 0), "FIFO: a device or other special file"},
  };
  // The cases can share `outside` and `target` because each must leave the one empty and the other
  // not made.
  for (const Case& c : cases) {
    HostileTape(c.members);
    const Ran refused = Tape({"RESTORE", "1", target.string()});
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_TRUE(Says(refused.output, c.named)) << refused.output;
    EXPECT_TRUE(Says(refused.output, "nothing was restored")) << refused.output;
    EXPECT_FALSE(fs::exists(target)) << c.named;  // not even made: everything is checked first
    EXPECT_TRUE(fs::is_empty(outside)) << c.named;
  }

  // A link the target holds already is never followed.
  fs::create_directories(target);
  fs::create_directory_symlink(outside, target / "DOCS");
  HostileTape(tar::File("DOCS/EVIL.TXT", "x"));
  // /o permits overwriting files, but it must not open the way through a link.
  const Ran through = Tape({"RESTORE", "1", target.string(), "/o"});
  EXPECT_EQ(through.status, 1);
  EXPECT_TRUE(Says(through.output, "DOCS/EVIL.TXT: DOCS in the target is a link, not a folder"))
      << through.output;
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(target / "GOOD.TXT"));

  // A link inside the target is restored as a link.
  fs::remove_all(target);
  // The folder and A.TXT come before the two links, so the hard link finds its file already on the
  // tape. Nothing is written through IN, which keeps this tape acceptable where the IN case above
  // is refused.
  HostileTape(Link("DOCS", '5', "") + tar::File("DOCS/A.TXT", "a") + Link("IN", '2', "DOCS/A.TXT") +
              Link("SAME", '1', "DOCS/A.TXT"));
  const Ran linked = Tape({"RESTORE", "1", target.string()});
  EXPECT_EQ(linked.status, 0) << linked.output;
  // The link's text is kept as it stood on the tape, relative to the folder that holds the link.
  EXPECT_EQ(fs::read_symlink(target / "IN"), "DOCS/A.TXT");
  EXPECT_EQ(ReadFile(target / "SAME"), "a");
  // The two names are SAME and DOCS/A.TXT; a copy with equal content would count 1.
  EXPECT_EQ(fs::hard_link_count(target / "SAME"), 2u);
}

TEST_F(TapeRestoreTest, ExistingFilesArePartsAndDrives) {
  MakeFloppy('A');
  Backup("/s/T=FIRST");
  const fs::path target = directory / "target";
  ASSERT_EQ(Tape({"RESTORE", "1", target.string()}).status, 0);
  // ONE.TXT carries the read-only attribute from MakeFloppy, so it is made writable before the
  // test puts its own text in.
  fs::permissions(target / "ONE.TXT", fs::perms::owner_write, fs::perm_options::add);
  std::ofstream(target / "ONE.TXT") << "mine";
  // With README gone, a refused restore that had still written the files without a conflict would
  // show by bringing it back.
  fs::remove(target / "README");

  const Ran refused = Tape({"RESTORE", "1", target.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Says(refused.output, "Already in " + target.string()));
  EXPECT_TRUE(Says(refused.output, "ONE.TXT")) << refused.output;
  EXPECT_TRUE(Says(refused.output, "nothing was restored: /o overwrites them")) << refused.output;
  EXPECT_EQ(ReadFile(target / "ONE.TXT"), "mine");
  EXPECT_FALSE(fs::exists(target / "README"));
  ASSERT_EQ(Tape({"RESTORE", "1", target.string(), "/o"}).status, 0);
  EXPECT_EQ(Tree(target), Tree(source));

  // A part: DOS wildcards as BACKUP takes them, in a folder and with /s.
  const std::pair<std::vector<std::string>, std::set<std::string>> parts[] = {
      {{"*.TXT"}, {"ONE.TXT"}},
      {{"*.TXT", "/s"}, {"ONE.TXT", "DOCS", "DOCS/OLD", "DOCS/OLD/NOTE.TXT"}},
      {{"docs\\*.*"}, {"DOCS", "DOCS/Report 1,2.doc"}},
      {{"\\MY GAMES\\level ?2"}, {"MY GAMES", "MY GAMES/level 02"}},
  };
  int number = 0;
  // Without /s a pattern covers one folder, so *.TXT finds ONE.TXT but not DOCS/OLD/NOTE.TXT.
  // Folders on the way to a match are made, others such as EMPTY are not. "docs" matches DOCS, as
  // case does not count, and "level ?2" takes level 02 but not level 01.
  for (const auto& [words, expected] : parts) {
    // A folder of its own for each part (part1 to part4), so that files of an earlier part are not
    // counted.
    const fs::path part = directory / ("part" + std::to_string(++number));
    std::vector<std::string> command = {"RESTORE", "1", part.string()};
    command.insert(command.end(), words.begin(), words.end());
    const Ran restored = Tape(command);
    EXPECT_EQ(restored.status, 0) << restored.output;
    std::set<std::string> names;
    for (const auto& [name, what] : Tree(part)) names.insert(name);
    EXPECT_EQ(names, expected) << words[0];
  }
  EXPECT_TRUE(Says(Tape({"RESTORE", "1", (directory / "x").string(), "*.XYZ"}).output,
                   "Nothing in backup 1 matches"));
  EXPECT_FALSE(fs::exists(directory / "x"));

  // Onto a disk that holds some of the files already: named, and nothing written.
  FreshFloppy('B');
  // The name is given in lower case, and the restore still has to see it as README.
  ASSERT_EQ(Mtools({"mcopy", (source / "README").string(), "b:/readme"}).status, 0);
  const Ran onto = Tape({"RESTORE", "1", "b:"});
  EXPECT_EQ(onto.status, 1);
  EXPECT_TRUE(Says(onto.output, "1 file is in B: already (listed above)")) << onto.output;
  const std::string left = Mtools({"mdir", "-b", "b:/"}).output;
  // mdir -b prints one line per entry, so one line end means that the disk still holds only the
  // file put there before.
  EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), 1) << left;

  // A foreign tape's names in two cases are one name on a DOS disk, for folders and links.
  HostileTape(Link("docs", '5', "") + tar::File("DOCS/A.TXT", "a") +
              Link("B.TXT", '1', "docs/a.txt"));
  FreshFloppy('B');
  const Ran cased = Tape({"RESTORE", "1", "B:"});
  EXPECT_EQ(cased.status, 0) << cased.output;
  EXPECT_EQ(Mtools({"mtype", "b:/docs/a.txt"}).output, "a");
  // FAT has no hard links, so B.TXT has to arrive as a file with A.TXT's content.
  EXPECT_EQ(Mtools({"mtype", "b:/b.txt"}).output, "a");
}

TEST_F(TapeRestoreTest, VerifyNamesEachDifference) {
  MakeFloppy('A');
  Backup("/s/T=FIRST");
  // Another content of the same size, another date, a file gone, one more, another attribute.
  std::string data = ReadFile(source / "SYS.BIN");
  // One flipped bit keeps the size, and the date is copied over below, so only a comparison of the
  // bytes can find this change.
  data[100] ^= 1;
  std::ofstream(directory / "SYS.BIN", std::ios::binary) << data;
  fs::last_write_time(directory / "SYS.BIN", fs::last_write_time(source / "SYS.BIN"));
  std::ofstream(directory / "README") << ReadFile(source / "README");
  // SYS.BIN loses its S attribute for the copy, then gets S back and drops the A that copying
  // sets, so its content stays its only difference. README is copied without -m, so it has the
  // same content under a new date. Together the changes make 7 differences: content, date, a
  // missing file, an extra file, the attributes of a file and of a folder, and the label.
  for (const std::vector<std::string>& change :
       {std::vector<std::string>{"mattrib", "-s", "a:/SYS.BIN"},
        {"mcopy", "-o", "-m", (directory / "SYS.BIN").string(), "a:/SYS.BIN"},
        {"mattrib", "+s", "-a", "a:/SYS.BIN"},
        {"mcopy", "-o", (directory / "README").string(), "a:/README"},
        {"mdel", "a:/DOCS/OLD/NOTE.TXT"},
        {"mcopy", (directory / "README").string(), "a:/DOCS/EXTRA.TXT"},
        {"mattrib", "-h", "a:/MY GAMES"},
        {"mattrib", "+r", "a:/MY GAMES/level 01"},
        {"mlabel", "a:OTHER"}}) {
    ASSERT_EQ(Mtools(change).status, 0) << change[1];
  }
  const Ran verified = Tape({"VERIFY", "1", "A:"});
  EXPECT_EQ(verified.status, 1) << verified.output;
  for (const std::string said :
       {"SYS.BIN: its content differs", "README: dated 2001-02-03 04:05 in the backup",
        "DOCS\\OLD\\NOTE.TXT: missing on the disk",
        "DOCS\\EXTRA.TXT: on the disk, not in the backup",
        "MY GAMES\\level 01: attributes A in the backup, RA on the disk",
        "MY GAMES: attributes H in the backup, none on the disk",
        "the disk's label: OTHER, in the backup MY DISK", "differ in 7 places (listed above)"}) {
    EXPECT_TRUE(Says(verified.output, said)) << said << "\n" << verified.output;
  }
  // An empty disk: every file is missing on it.
  FreshFloppy('B');
  const Ran empty = Tape({"VERIFY", "1", "B:"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_TRUE(Says(empty.output, "README: missing on the disk")) << empty.output;
  // 7 files, 4 folders and the label make 12.
  EXPECT_TRUE(Says(empty.output, "differ in 12 places")) << empty.output;
}

// Backups written before the attributes were kept (GNU format, the label in a volume header),
// and by another program ("./" before each name, no label): shown, restored and verified.
TEST_F(TapeRestoreTest, OldAndForeignBackupsAreShownRestoredAndVerified) {
  MakeFloppy('A');
  const fs::path staging = directory / "staging";
  fs::create_directories(staging);
  // The staging folder receives names, contents and dates but no DOS attributes, so the tapes made
  // from it have none to offer.
  ASSERT_EQ(Mtools({"mcopy", "-s", "-m", "a:/*", staging.string() + "/"}).status, 0);
  const std::pair<std::vector<std::string>, std::string> writers[] = {
      {{"tar", "--create", "--format=gnu", "--label=OLD", "--file=" + tape.string(),
        "--directory=" + staging.string(), "--", "DOCS", "EMPTY", "MY GAMES", "ONE.TXT", "README",
        "SYS.BIN"},
       ": \"OLD\", "},
      {{"bsdtar", "-c", "-f", tape.string(), "-C", staging.string(), "."}, ": (no label), "},
  };
  // Each writer replaces the tape of the one before, so both are read as backup 1.
  for (const auto& [writer, title] : writers) {
    ASSERT_EQ(RunProgram(writer).status, 0) << writer[0];
    const Ran listed = Tape({"DIR", "1"});
    EXPECT_NE(listed.output.find(title), npos) << listed.output;
    // The six blanks in front of the date are the attribute column, empty because the tape holds
    // no attributes.
    EXPECT_NE(listed.output.find("      2003-02-03 04:05             3  ONE.TXT"), npos)
        << listed.output;
    // RESTORE refuses files that exist already, so the first writer's result has to go.
    fs::remove_all(directory / "back");
    ASSERT_EQ(Tape({"RESTORE", "1", (directory / "back").string()}).status, 0);
    EXPECT_EQ(Tree(directory / "back"), Tree(source)) << writer[0];
    const Ran verified = Tape({"VERIFY", "1", "A:"});
    // The disk still has its attributes and its label. What such a backup does not record is not
    // counted as a difference.
    EXPECT_EQ(verified.status, 0) << verified.output;
  }
}

TEST_F(TapeRestoreTest, ADamagedTapeGivesBackWhatCameBefore) {
  MakeFloppy('A');
  Backup("/s/T=FIRST");
  // The length after the first backup is also where the second one starts; the cuts below are
  // measured from it.
  const auto first_end = fs::file_size(tape);
  Backup("/s/a/T=SECOND");
  // 20,000 bytes cannot hold all of the 30,000 of DOCS/Report 1,2.doc, so the cut falls inside
  // that file. DOCS/OLD/NOTE.TXT stands before it on the tape and is whole.
  fs::resize_file(tape, first_end + 20000);  // cut inside the second backup
  EXPECT_EQ(Tape({"DIR", "1"}).status, 0);
  EXPECT_EQ(Tape({"RESTORE", "1", (directory / "back").string()}).status, 0);
  EXPECT_EQ(Tree(directory / "back"), Tree(source));
  // The damaged backup gives back what it holds whole, and names what is cut off.
  const Ran listed = Tape({"DIR", "2"});
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_TRUE(Says(listed.output,
                   "Damaged (cut off inside DOCS/Report 1,2.doc): what it holds "
                   "before the damage; cut off: DOCS\\Report 1,2.doc"))
      << listed.output;
  const Ran restored = Tape({"RESTORE", "2", (directory / "two").string()});
  // Files were given back, but the status is 1 all the same because one is missing.
  EXPECT_EQ(restored.status, 1);
  EXPECT_TRUE(Says(restored.output,
                   "cut off on the damaged tape and not restored: DOCS\\Report "
                   "1,2.doc."))
      << restored.output;
  EXPECT_EQ(ReadFile(directory / "two" / "DOCS/OLD/NOTE.TXT"),
            ReadFile(source / "DOCS/OLD/NOTE.TXT"));
  EXPECT_FALSE(fs::exists(directory / "two" / "DOCS/Report 1,2.doc"));
  EXPECT_TRUE(Says(Tape({"LIST"}).output, "TAPE.EXE RESTORE 2 gets back the files it holds whole"));

  // Garbage after the first backup: nothing of a second one to give back.
  fs::resize_file(tape, first_end);
  // One tar block of 512 bytes that is no valid header.
  std::ofstream(tape, std::ios::binary | std::ios::app) << std::string(512, 'x');
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"DIR", "2"}, "Backup 2 on " + tape.string() + " cannot be read: garbage after the last"},
      {{"DIR"}, "FIRST"},  // the last complete one
      {{"RESTORE", "2", (directory / "three").string()},
       "Backup 2 on " + tape.string() + " cannot be read"},
      {{"VERIFY", "3", "A:"}, "There is no backup 3 on " + tape.string() + ": it holds 1 backup"},
  };
  for (const auto& [words, said] : cases) EXPECT_TRUE(Says(Tape(words).output, said)) << said;
  EXPECT_FALSE(fs::exists(directory / "three"));

  // Damaged data behind intact headers: DIR still lists the backup, VERIFY finds the file.
  fs::resize_file(tape, first_end);
  std::string readme;  // the start of README's data (and of others'), as MakeFloppy made it
  // MakeFloppy's formula for file number 0: 0, 31, 62 and so on up to 248, then 279 % 251 = 28.
  for (std::size_t i = 0; i < 16; ++i) readme += static_cast<char>(i * 31 % 251);
  const std::size_t at = ReadFile(tape).find(readme);
  ASSERT_NE(at, npos);
  // Opened for reading and writing, the file keeps its content, where an ofstream would empty it.
  // The byte at offset 5 was 5 * 31 = 155 and becomes 127. A tar checksum covers the header only,
  // so the headers still read as intact.
  std::fstream(tape, std::ios::in | std::ios::out | std::ios::binary)
      .seekp(static_cast<std::streamoff>(at + 5))
      .put('\x7f');
  EXPECT_EQ(Tape({"DIR", "1"}).status, 0);
  const Ran verified = Tape({"VERIFY", "1", "A:"});
  EXPECT_EQ(verified.status, 1) << verified.output;
  // No file is named here, because the 16 bytes also occur inside larger files and the first match
  // on the tape may lie in one of those.
  EXPECT_TRUE(Says(verified.output, ": its content differs")) << verified.output;
  EXPECT_TRUE(Says(verified.output, "differ in 1 place")) << verified.output;

  // Damaged from the first backup on: DIR alone shows that one, as far as it is whole.
  fs::resize_file(tape, 20000);
  const Ran only = Tape({"DIR"});
  EXPECT_TRUE(Says(only.output, "Backup 1 on " + tape.string())) << only.output;
  EXPECT_TRUE(Says(only.output, "Damaged (cut off inside")) << only.output;
}

TEST_F(TapeRestoreTest, TheProgressLineMovesWhileASlowDiskIsRead) {
  // strace may be absent or not allowed to trace, and without it the read cannot be slowed.
  if (RunProgram({"strace", "-qq", "-o", "/dev/null", "true"}).status != 0)
    GTEST_SKIP() << "strace cannot trace here";
  MakeFloppy('A', 8);
  // mcopy on PATH with every read held back, as a real floppy drive reads.
  const fs::path bin = directory / "slow";
  fs::create_directories(bin);
  // Each read returns 0.15 seconds late (150000 microseconds). The real mcopy is called by its
  // full path, since the bare name would find this script again through PATH.
  std::ofstream(bin / "mcopy") << "#!/bin/sh\nexec strace -f -qq -o /dev/null -e trace=read -e "
                                  "inject=read:delay_exit=150000 /usr/bin/mcopy \"$@\"\n";
  fs::permissions(bin / "mcopy", fs::perms::owner_all);
  SessionOptions options;
  options.command = {TAPE_EXE_BINARY, "BACKUP", "A:\\*.*", "/s/T=SLOW"};
  options.environment = {{"MTOOLSRC", (directory / "mtoolsrc").string()},
                         {"TAPE", tape.string()},
                         {"PATH", bin.string() + ":/usr/bin:/bin"}};
  session = std::make_unique<TerminalSession>(options);
  std::set<std::string> seen;  // the progress lines shown, each once
  std::string line;
  // The condition also does the collecting: each time it is checked it notes the progress line on
  // the screen, until the prompt shows that the backup has ended.
  const bool ended = session->WaitUntil(
      [&] {
        for (int row = 1; row <= 25; ++row) {
          const std::string text = session->Text(row);
          if (text.rfind("Reading ", 0) == 0 && text.find('%') != npos) seen.insert(text);
          if (text.find("Press Enter to continue.") != npos) return true;
        }
        return false;
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(ended) << session->Dump();
  std::set<std::string> percentages;
  // The five characters after the bar's ']' hold the percentage. They are compared instead of
  // whole lines because the rest of a line can change while the percentage stands still.
  for (const std::string& shown : seen) percentages.insert(shown.substr(shown.find(']') + 1, 5));
  EXPECT_GE(percentages.size(), 2u) << "the line did not move";
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                          [](const std::string& shown) { return shown.find(" left") != npos; }));
  // Once read, the line is gone: the file list follows as before.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(session->Text(row).find("%  "), npos) << row;
  session->SendWithoutWaiting(kEnter);
  EXPECT_EQ(session->Wait(), 0);

  // Not on a terminal: no progress line at all.
  fs::remove(tape);
  // RunProgram reads the output through a pipe, so the companion has no terminal. A line redrawn
  // in place would leave a carriage return in it.
  const Ran piped = Tape({"BACKUP", "A:\\*.*", "/s/T=PIPED"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output.find('\r'), npos);
}

}  // namespace
}  // namespace tapefront::e2e
