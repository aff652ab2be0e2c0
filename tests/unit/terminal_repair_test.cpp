// The repair strings on terminals of different kinds, and the screen mode read from smcup.
#include "console/posix/terminal_repair.h"

#include <gtest/gtest.h>

#include "console/posix/terminfo.h"

namespace tapefront {
namespace {

// Checks that the repair strings follow the terminal description loaded last, which is why
// LoadTerminfo must succeed before they are asked for. An xterm gets its modes and scroll region
// reset, a vt52 no such sequences. The last test reads the screen mode out of given strings and
// needs no terminal.
TEST(TerminalRepairTest, AnsiTerminalsGetTheirPrivateModesReset) {
  ASSERT_TRUE(LoadTerminfo("xterm-256color"));
  const std::string repair = ModesRepair();
  for (const char* part : {"\x1b[4l", "\x0f", "\x1b(B", "\x1b[?1000l", "\x1b[?1006l", "\x1b[?1004l",
                           "\x1b[?2004l", "\x1b[?1l\x1b>", "\x1b[39;49m", "\x1b[?7h"}) {
    EXPECT_NE(repair.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(RegionRepair(30), "\x1b[?6l\x1b[1;30r");
}

TEST(TerminalRepairTest, OtherTerminalsGetOnlyTheirOwnStrings) {
  ASSERT_TRUE(LoadTerminfo("vt52"));
  EXPECT_EQ(ModesRepair().find("\x1b["), std::string::npos);
  EXPECT_EQ(RegionRepair(25), "");
}

TEST(TerminalRepairTest, TheModeOfTheProgramsScreen) {
  EXPECT_EQ(PrivateModeSetBy("\x1b[?1049h\x1b[22;0;0t"), 1049);
  // The literal is split because a hex escape takes in every hex digit after it, and the '7' would
  // become part of it.
  EXPECT_EQ(PrivateModeSetBy("\x1b"
                             "7\x1b[?47h"),
            47);
  EXPECT_EQ(PrivateModeSetBy("\x1b[?1;2h"), 0);
  EXPECT_EQ(PrivateModeSetBy(""), 0);
}

}  // namespace
}  // namespace tapefront
