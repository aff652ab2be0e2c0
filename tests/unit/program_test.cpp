// Start-up, the first screen and the focus ring, on the in-memory console.
#include "app/program.h"

#include <gtest/gtest.h>

#include "app/shared_values.h"
#include "program_fixture.h"
#include "screen_picture.h"

namespace tapefront {
namespace {

using namespace test_support;
using ::testing::PrintToString;

// The box whose frame is in the focus colour; "" when none, "several" when more than one.
std::string FocusedBox(const Screen& screen) {
  // Each pair is the row and column of a box's top left corner. One cell is enough to tell the
  // colour of the whole frame.
  const std::pair<const char*, std::pair<int, int>> corners[] = {{"DriveBox", {9, 7}},
                                                                 {"VolumeLabelBox", {9, 26}},
                                                                 {"StartBackupBox", {15, 30}},
                                                                 {"ExitBox", {15, 55}}};
  std::string focused;
  for (const auto& [name, at] : corners) {
    const int colour = screen.At(at.first, at.second).Foreground();
    // A frame is either 11 for an idle box or 12 for the one with the focus. Any other colour
    // means that the box was not drawn, or not at this place.
    EXPECT_TRUE(colour == 11 || colour == 12) << name;
    if (colour == 12) focused = focused.empty() ? name : "several";
  }
  return focused;
}

TEST(ProgramTest, TheFirstScreen) {
  MemoryConsole console;
  // With no keys typed, the program draws everything and stops at its first wait, so this is the
  // screen before any input.
  ASSERT_TRUE(RunProgramWith(console, {}).waiting);
  const Screen& screen = console.screen();
  EXPECT_EQ(Text(screen, 3, 10, 70),
            "Wexmoor-Stacks Utility for Colorado Memory Systems Tape Drive");
  EXPECT_EQ(Text(screen, 9),
            "      +-------+          +------------------------------------------+           ");
  EXPECT_EQ(Text(screen, 10),
            "      | Drive |          |               Volume Label               |           ");
  EXPECT_EQ(Text(screen, 11),
            "      |  > A: |          |                                          |           ");
  EXPECT_EQ(Text(screen, 12),
            "      |    B: |          +------------------------------------------+           ");
  EXPECT_EQ(Text(screen, 13, 7, 15), "+-------+");
  EXPECT_EQ(Text(screen, 16, 30, 65), "| Start  |               | Exit to |");
  EXPECT_EQ(Text(screen, 17, 30, 65), "| Backup |               |   DOS   |");
  // Read from column 7: the frame in C, the marker in E at column 10, the chosen drive A: in C at
  // columns 12 and 13, and the frame again at column 15.
  EXPECT_EQ(Foregrounds(screen, 11, 7, 15), "CBBEBCCBC");
  EXPECT_EQ(Foregrounds(screen, 10, 26, 69), std::string(44, 'B'));
  // The input field is the 40 grey cells from column 28 to 67, with one blue cell on each side
  // between it and the frame.
  EXPECT_EQ(Backgrounds(screen, 11, 27, 68), "1" + std::string(40, '7') + "1");
  EXPECT_EQ(Foregrounds(screen, 11, 28, 67), std::string(40, '0'));
  EXPECT_EQ(FocusedBox(screen), "DriveBox");
  EXPECT_EQ(DriveSpec, "A:");
  EXPECT_TRUE(VolumeLabel.empty());
  EXPECT_TRUE(DrawOnly);  // until the drive box gives the focus up
}

TEST(ProgramTest, TheFocusRing) {
  struct Case {
    std::vector<std::string> keys;
    const char* focused;
  };
  // The ring runs drive, label, start, exit and back to drive. Tab goes forward and Shift-Tab
  // backward, so a single Shift-Tab from the drive box lands on exit. Enter moves on like Tab from
  // the drive box and the label box.
  const Case cases[] = {
      {{kTab}, "VolumeLabelBox"},
      {{kEnter}, "VolumeLabelBox"},
      {{kShiftTab}, "ExitBox"},
      {{kTab, kTab}, "StartBackupBox"},
      {{kTab, kEnter}, "StartBackupBox"},
      {{kTab, kTab, kTab}, "ExitBox"},
      {{kTab, kTab, kTab, kTab}, "DriveBox"},
      {{kTab, kTab, kTab, kTab, kTab}, "VolumeLabelBox"},
      {{kShiftTab, kShiftTab}, "StartBackupBox"},
      {{kShiftTab, kShiftTab, kShiftTab}, "VolumeLabelBox"},
      {{kShiftTab, kShiftTab, kShiftTab, kShiftTab}, "DriveBox"},
      {{kTab, kShiftTab}, "DriveBox"},
      {{kTab, kTab, kShiftTab}, "VolumeLabelBox"},
      {{kShiftTab, kTab}, "DriveBox"},
      {{kShiftTab, kShiftTab, kTab}, "ExitBox"},
  };
  for (const auto& c : cases) {
    MemoryConsole console;
    // Each case counts from the drive box although the one before ended elsewhere, so RunProgram
    // has to reset the shared focus state when it starts.
    ASSERT_TRUE(RunProgramWith(console, c.keys).waiting);
    EXPECT_EQ(FocusedBox(console.screen()), c.focused) << ::testing::PrintToString(c.keys);
    // Every case has at least one key, and the first one already takes the focus away from the
    // drive box.
    EXPECT_FALSE(DrawOnly);
  }
}

TEST(ProgramTest, FourTimesRoundWithTabAndBack) {
  // Sixteen presses are four full rounds of the four boxes, so the focus is back on the drive box
  // before the way back begins. Focus that drifted would show in the end position, and a refused
  // key in the bell count.
  std::vector<std::string> keys(16, kTab);
  keys.insert(keys.end(), 16, kShiftTab);
  MemoryConsole console;
  ASSERT_TRUE(RunProgramWith(console, keys).waiting);
  EXPECT_EQ(FocusedBox(console.screen()), "DriveBox");
  EXPECT_EQ(console.bells(), 0);
}

TEST(ProgramTest, ANameThatNamesNoBoxIsFatalNotAHang) {
  MemoryConsole console;
  // The name is set directly and only one dispatch step is made, so that a name left unhandled
  // ends in a failed test and not in the program's endless loop.
  CurrentBox = "Nowhere";
  try {
    DispatchOnce();
    ADD_FAILURE();
  } catch (const FatalRaised& fatal) {
    EXPECT_EQ(fatal.place, "dispatcher");
  }
}

}  // namespace
}  // namespace tapefront
