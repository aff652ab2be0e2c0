// What a restore may write: names from the tape are outside input, and the target's own links
// and files count as well.
#include "tape/restore_plan.h"

#include <gtest/gtest.h>

#include <map>

namespace tapefront::tape {
namespace {

using archive::MemberType;

archive::Member Member(const std::string& name, MemberType type = MemberType::kFile,
                       const std::string& link = "") {
  archive::Member member;
  member.name = name;
  member.type = type;
  member.link = link;
  return member;
}

// The plan for `members` into a target that holds `there`, in one line: the names planned,
// then what was refused and what would be overwritten.
std::string Planned(const std::vector<archive::Member>& members,
                    const std::map<std::string, Existing>& there = {},
                    const Selection& selection = {}, PlanOptions options = {}) {
  archive::Backup backup;
  backup.members = members;
  const RestorePlan plan = PlanRestore(backup, selection, options, [&](const std::string& name) {
    const auto found = there.find(name);
    return found == there.end() ? Existing::kNothing : found->second;
  });
  std::string text;
  for (const PlannedEntry& entry : plan.entries) text += entry.name + " ";
  for (const std::string& refused : plan.refused) text += "| refused " + refused + " ";
  for (const std::string& existing : plan.existing) text += "| exists " + existing + " ";
  return text;
}

TEST(RestorePlanTest, HostileNamesAreRefusedAndNamed) {
  const MemberType folder = MemberType::kFolder, symlink = MemberType::kSymlink,
                   hard = MemberType::kHardLink;
  const std::pair<std::vector<archive::Member>, std::string> cases[] = {
      {{Member("./"), Member("./A.TXT"), Member("DOCS", folder), Member("DOCS//B.TXT")},
       "A.TXT DOCS DOCS/B.TXT "},
      {{Member("/etc/passwd")}, "| refused /etc/passwd: an absolute name "},
      {{Member("../x")}, "| refused ../x: a name that goes up with .. "},
      {{Member("DOCS/../../x")}, "| refused DOCS/../../x: a name that goes up with .. "},
      {{Member("A\nB")}, "A\nB "},  // a plain name, only shown visibly when refused
      {{Member("up", symlink, "../outside")},
       "| refused up: a link out of the target (to ../outside) "},
      {{Member("root", symlink, "/")}, "| refused root: a link out of the target (to /) "},
      {{Member("in", symlink, "DOCS/A.TXT")}, "in "},
      // A link followed by a member written through it, in either order.
      {{Member("l", symlink, "DOCS"), Member("l/x")},
       "l l/x | refused l/x: would be written through the link l "},
      {{Member("l/x"), Member("l", symlink, "DOCS")},
       "l/x l | refused l/x: would be written through the link l "},
      // A link to "." has its own folders checked, and a file is no folder to write into.
      {{Member("l", symlink, "DOCS"), Member("l/dot", symlink, ".")},
       "l l/dot | refused l/dot: would be written through the link l "},
      {{Member("AB"), Member("AB/C")},
       "AB AB/C | refused AB/C: AB is a file in the backup, not a folder "},
      {{Member("A.TXT"), Member("B.TXT", hard, "A.TXT")}, "A.TXT B.TXT "},
      {{Member("B.TXT", hard, "/etc/shadow")},
       "| refused B.TXT: a hard link out of the target (to /etc/shadow) "},
      {{Member("B.TXT", hard, "NOT.TXT")},
       "| refused B.TXT: a hard link to NOT.TXT, which is no file restored before it "},
      {{Member("dev", MemberType::kOther)}, "| refused dev: a device or other special file "},
      {{Member("A.TXT"), Member("./A.TXT")},
       "A.TXT | refused ./A.TXT: stands twice in the backup "},
  };
  for (const auto& [members, expected] : cases) EXPECT_EQ(Planned(members), expected);
}

TEST(RestorePlanTest, WhatTheTargetHoldsAlready) {
  const std::vector<archive::Member> members = {Member("DOCS", MemberType::kFolder),
                                                Member("DOCS/A.TXT"), Member("B.TXT")};
  const std::pair<std::map<std::string, Existing>, std::string> cases[] = {
      {{{"DOCS", Existing::kFolder}}, "DOCS DOCS/A.TXT B.TXT "},
      {{{"B.TXT", Existing::kFile}, {"DOCS/A.TXT", Existing::kFile}},
       "DOCS DOCS/A.TXT B.TXT | exists DOCS/A.TXT | exists B.TXT "},
      // A link in the target is never followed, nor a file taken for a folder.
      {{{"DOCS", Existing::kOther}},
       "DOCS DOCS/A.TXT B.TXT | refused DOCS: is a link in the target already | refused "
       "DOCS/A.TXT: DOCS in the target is a link, not a folder "},
      {{{"B.TXT", Existing::kFolder}},
       "DOCS DOCS/A.TXT B.TXT | refused B.TXT: is a folder in "
       "the target already "},
  };
  for (const auto& [there, expected] : cases) EXPECT_EQ(Planned(members, there), expected);
  // With /o files are overwritten, and a link in place of a file is replaced, not followed.
  PlanOptions overwrite;
  overwrite.overwrite = true;
  EXPECT_EQ(Planned(members, {{"B.TXT", Existing::kOther}, {"DOCS/A.TXT", Existing::kFile}}, {},
                    overwrite),
            "DOCS DOCS/A.TXT B.TXT ");
}

TEST(RestorePlanTest, PartsOfABackupAndDrives) {
  const std::vector<archive::Member> members = {
      Member("A.TXT"),
      Member("B.DOC"),
      Member("DOCS", MemberType::kFolder),
      Member("DOCS/C.TXT"),
      Member("DOCS/OLD", MemberType::kFolder),
      Member("DOCS/OLD/D.TXT"),
  };
  const std::pair<Selection, std::string> cases[] = {
      {{false, "", "*.TXT", false}, "A.TXT "},
      {{false, "", "*.TXT", true}, "A.TXT DOCS/C.TXT DOCS/OLD/D.TXT "},
      {{false, "DOCS", "*.*", false}, "DOCS/C.TXT "},
      {{false, "DOCS", "*.*", true}, "DOCS/C.TXT DOCS/OLD DOCS/OLD/D.TXT "},
      {{false, "docs/old", "d.txt", false}, "DOCS/OLD/D.TXT "},  // DOS names, in any case
  };
  for (const auto& [selection, expected] : cases)
    EXPECT_EQ(Planned(members, {}, selection), expected) << selection.pattern;

  PlanOptions drive;
  drive.to_drive = true;
  EXPECT_EQ(Planned({Member("a.txt"), Member("A.TXT"), Member("L", MemberType::kSymlink, "a.txt"),
                     Member("A*B"), Member("X.TXT")},
                    {{"X.TXT", Existing::kFile}}, {}, drive),
            "a.txt X.TXT | refused A.TXT: stands twice in the backup | refused L: a link, which a "
            "DOS disk cannot hold | refused A*B: not a name a DOS disk can hold | exists X.TXT ");
}

// What DOS and Windows read as a device or as another name is no file a drive (or, on Windows, a
// folder) can hold.
TEST(RestorePlanTest, DeviceNamesAndNamesEndingInADotAreRefusedOnADrive) {
  PlanOptions drive;
  drive.to_drive = true;
  EXPECT_EQ(Planned({Member("NUL"), Member("con.txt"), Member("DOCS", MemberType::kFolder),
                     Member("DOCS/LPT1"), Member("A."), Member("B "), Member("CONSOLE.TXT"),
                     Member("COM10"), Member("COM1.DIR", MemberType::kFolder)},
                    {}, {}, drive),
            "DOCS CONSOLE.TXT COM10 | refused NUL: not a name a DOS disk can hold | refused "
            "con.txt: not a name a DOS disk can hold | refused DOCS/LPT1: not a name a DOS disk "
            "can hold | refused A.: not a name a DOS disk can hold | refused B : not a name a DOS "
            "disk can hold | refused COM1.DIR: not a name a DOS disk can hold ");
}

}  // namespace
}  // namespace tapefront::tape
