// The boxes: the drive choice, the label editor, the backup run with its rebuild, and the
// closing screen.
#include "boxes/boxes.h"

#include <gtest/gtest.h>

#include "app/shared_values.h"
#include "program_fixture.h"
#include "screen_picture.h"

namespace tapefront {
namespace {

using namespace test_support;
using ::testing::PrintToString;

// The tests here type scripted keys into the whole program on an in-memory console, then read what
// is left: the screen, the chosen drive and label, the bells and the commands run. Tab goes from
// the drive box to the label box, the start-backup box and the exit box, then round again, so the
// leading Tabs of a script pick the box under test. This helper reads the forty cells of the label
// field.
std::string Field(const Screen& screen) {
  return Text(screen, 11, 28, 67);
}
std::string FieldColours(const Screen& screen) {
  std::string colours;
  for (int column = 28; column <= 67; ++column) {
    const Cell& cell = screen.At(11, column);
    // Blinking is looked at first, so a 'b' says nothing about the cell's colours. Any colour but
    // 0 on 15 becomes '?' and fails the comparison.
    colours += cell.Blinks() ? 'b' : (cell.attribute == MakeAttribute(0, 15) ? '.' : '?');
  }
  return colours;
}

TEST(DriveBoxTest, KeysMoveTheMarkerWithoutWrapping) {
  struct Case {
    std::vector<std::string> keys;
    const char* drive;
  };
  // Up on A: and a second Down on B: leave the choice alone, and keys without a use change
  // nothing.
  const Case cases[] = {
      {{"b"}, "B:"},
      {{"B"}, "B:"},
      {{kDown}, "B:"},
      {{"b", "a"}, "A:"},
      {{"B", "A"}, "A:"},
      {{kDown, kUp}, "A:"},
      {{kUp}, "A:"},
      {{kDown, kDown}, "B:"},
      {{"x", kLeft, kF1, "H", "P", kEscape}, "A:"},  // "H" and "P" are 72 and 80 only as scan codes
      {{kDown, "x", kBackspace}, "B:"},
  };
  for (const auto& c : cases) {
    MemoryConsole console;
    ASSERT_TRUE(RunProgramWith(console, c.keys).waiting);
    EXPECT_EQ(DriveSpec, c.drive) << PrintToString(c.keys);
    const bool on_b = std::string(c.drive) == "B:";
    const Screen& screen = console.screen();
    // A: is on row 11 and B: on row 12. The chosen row has glyph 16 as its marker, and the other
    // row must be blank again in its own colour, so a marker left behind fails.
    EXPECT_EQ(screen.At(on_b ? 12 : 11, 10), (Cell{16, MakeAttribute(14, 1)}));
    EXPECT_EQ(screen.At(on_b ? 11 : 12, 10), (Cell{' ', MakeAttribute(11, 1)}));
    // A box's frame is drawn in 12 while it has the focus and in 11 otherwise; the tests tell the
    // focused box by one cell of its frame.
    EXPECT_EQ(screen.At(9, 7).Foreground(), 12);  // still focused
    EXPECT_EQ(console.bells(), 0);
  }
}

TEST(DriveBoxTest, LeavingKeepsTheMarkerAndTheChoice) {
  MemoryConsole console;
  // Four Tabs go through all the boxes and end in the drive box again.
  ASSERT_TRUE(RunProgramWith(console, {kDown, kTab, kTab, kTab, kTab}).waiting);
  // Back in the drive box: the marker shows the drive chosen before.
  EXPECT_EQ(console.screen().At(12, 10), (Cell{16, MakeAttribute(14, 1)}));
  // Stops after one Tab, with the drive box left: its frame and the text on the chosen row are
  // back to 11, while the marker keeps its glyph and colour.
  MemoryConsole again;
  ASSERT_TRUE(RunProgramWith(again, {kDown, kTab}).waiting);
  EXPECT_EQ(again.screen().At(9, 7).Foreground(), 11);
  EXPECT_EQ(again.screen().At(12, 12).Foreground(), 11);
  EXPECT_EQ(again.screen().At(12, 10), (Cell{16, MakeAttribute(14, 1)}));
}

// One script for the label box and what it must leave behind. `field` and `colours` are both forty
// characters long, one for each cell.
struct LabelCase {
  const char* name;
  std::vector<std::string> keys;  // typed in the label box
  std::string label;
  std::string field;    // row 11, columns 28 to 67
  std::string colours;  // '.' 0 on 15, 'b' the blinking cursor mark
  int bells;
};

TEST(VolumeLabelBoxTest, EditingAtTheEnd) {
  const std::string forty(40, 'x');
  // The text must not exceed 40 characters, or the unsigned subtraction would wrap to a huge
  // count.
  auto pad = [](std::string text) { return text + std::string(40 - text.size(), ' '); };
  auto marks = [](std::size_t at) {
    std::string colours(40, '.');
    // A full label leaves no cell for the cursor mark, so `marks(40)` has no 'b' at all.
    if (at < 40) colours[at] = 'b';
    return colours;
  };
  // Typed keys ring once for each one refused: `a"<>|b` rings four times and leaves "ab". A paste
  // rings at most once, however many of its characters are dropped. Escape and \x01 are kept when
  // typed but dropped from a paste. The paste with control characters is given its length, 16,
  // because it holds a NUL that would otherwise cut it short.
  const LabelCase cases[] = {
      {"focus on an empty label", {}, "", pad("_"), marks(0), 0},
      {"backspace on empty beeps", {kBackspace}, "", pad("_"), marks(0), 1},
      {"three letters", Keys("abc"), "abc", pad("abc_"), marks(3), 0},
      {"then a backspace", Keys("abc") + std::vector{kBackspace}, "ab", pad("ab_"), marks(2), 0},
      {"one then backspace", Keys("a") + std::vector{kBackspace}, "", pad("_"), marks(0), 0},
      {"forty", Keys(forty), forty, forty, marks(40), 0},
      {"a 41st beeps", Keys(forty + "y"), forty, forty, marks(40), 1},
      {"backspace on full", Keys(forty) + std::vector{kBackspace}, std::string(39, 'x'),
       std::string(39, 'x') + "_", marks(39), 0},
      {"arrows and function keys beep", {kUp, kDown, kF1, kLeft}, "", pad("_"), marks(0), 4},
      {"escape and control characters are kept",
       {kEscape, "\x01", "q", "Q"},
       "\x1b\x01qQ",
       pad("??qQ_"),
       marks(4),
       0},
      {"quotes and redirections are refused", Keys("a\"<>|b"), "ab", pad("ab_"), marks(2), 4},
      {"shell characters are kept", Keys("$(x);`y`&"), "$(x);`y`&", pad("$(x);`y`&_"), marks(9), 0},
      {"pastes go in as typed",
       {PasteKey("ONE"), PasteKey(" 2")},
       "ONE 2",
       pad("ONE 2_"),
       marks(5),
       0},
      {"line ends, tabs, controls and the refused in a paste ring once",
       {PasteKey(std::string("ONE\rTWO\n\t\b\x1b\x01\0\"|", 16))},
       "ONETWO",
       pad("ONETWO_"),
       marks(6),
       1},
      {"a paste beyond forty rings once",
       {PasteKey(std::string(45, 'p'))},
       std::string(40, 'p'),
       std::string(40, 'p'),
       marks(40),
       1},
      {"an empty paste does nothing", {PasteKey("")}, "", pad("_"), marks(0), 0},
  };
  for (const auto& c : cases) {
    MemoryConsole console;
    // The Tab in front moves from the drive box, where the program starts, to the label box.
    ASSERT_TRUE(RunProgramWith(console, std::vector{kTab} + c.keys).waiting) << c.name;
    EXPECT_EQ(VolumeLabel, c.label) << c.name;
    EXPECT_EQ(Field(console.screen()), c.field) << c.name;
    EXPECT_EQ(FieldColours(console.screen()), c.colours) << c.name;
    EXPECT_EQ(console.bells(), c.bells) << c.name;
    // Whatever was typed, the label box still has the focus.
    EXPECT_EQ(console.screen().At(10, 42).Foreground(), 12) << c.name;
  }
}

TEST(VolumeLabelBoxTest, LeavingErasesTheMarkAndKeepsTheLabel) {
  // Tab and Enter both go on to the start-backup box and Shift-Tab goes back to the drive box; the
  // name in each pair picks the frame corner that must be lit.
  const std::pair<std::vector<std::string>, const char*> exits[] = {
      {{kTab}, "StartBackupBox"}, {{kEnter}, "StartBackupBox"}, {{kShiftTab}, "DriveBox"}};
  for (const auto& [exit_keys, next] : exits) {
    MemoryConsole console;
    ASSERT_TRUE(RunProgramWith(console, std::vector{kTab} + Keys("ab") + exit_keys).waiting);
    const Screen& screen = console.screen();
    // The cell after "ab" held the blinking mark and must be a plain blank again.
    EXPECT_EQ(Field(screen), "ab" + std::string(38, ' '));
    EXPECT_EQ(FieldColours(screen), std::string(40, '.'));
    EXPECT_EQ(screen.At(10, 42).Foreground(), 11);
    EXPECT_EQ(screen.At(9, 26).Foreground(), 11);
    EXPECT_EQ(
        screen
            .At(std::string(next) == "DriveBox" ? 9 : 15, std::string(next) == "DriveBox" ? 7 : 30)
            .Foreground(),
        12);
  }
  // A full label shows no mark, so leaving the box must not blank its last character.
  MemoryConsole full;
  ASSERT_TRUE(
      RunProgramWith(full, std::vector{kTab} + Keys(std::string(40, 'z')) + std::vector{kTab})
          .waiting);
  EXPECT_EQ(Field(full.screen()), std::string(40, 'z'));
  // The next visit continues at the end, with the mark after the label.
  MemoryConsole visit;
  // The "c" typed on the second visit is added to "ab" instead of starting a new label.
  ASSERT_TRUE(RunProgramWith(visit, std::vector{kTab} + Keys("ab") +
                                        std::vector<std::string>{kShiftTab, kTab, "c"})
                  .waiting);
  EXPECT_EQ(Field(visit.screen()), "abc_" + std::string(36, ' '));
}

TEST(VolumeLabelBoxTest, AFormFeedInTheLabelClearsTheScreenOnEachRewrite) {
  MemoryConsole console;
  // The form feed is taken into the label like any other typed control character, then acts each
  // time the label is written: it clears the screen and sends the cursor to the top left.
  ASSERT_TRUE(RunProgramWith(console, {kTab, "a", "\x0c", "b"}).waiting);
  // The literal is split because "\x0cb" would be read as one longer hexadecimal escape.
  EXPECT_EQ(VolumeLabel,
            "a\x0c"
            "b");
  EXPECT_EQ(Text(console.screen(), 1, 1, 2), "b_");  // written after the clear, from row 1
}

TEST(BoxesTest, APasteDoesNothingOutsideTheLabelBox) {
  // Typed singly, the B would choose the other drive and the tab would leave the box. As one paste
  // the text must have neither effect, nor ring the bell.
  const std::string paste = PasteKey("B\t\r");
  MemoryConsole drive;
  ASSERT_TRUE(RunProgramWith(drive, {paste}).waiting);
  EXPECT_EQ(DriveSpec, "A:");
  EXPECT_EQ(drive.screen().At(9, 7).Foreground(), 12);
  MemoryConsole start;
  ASSERT_TRUE(RunProgramWith(start, {kTab, kTab, paste}).waiting);
  EXPECT_EQ(start.screen().At(15, 30).Foreground(), 12);
  EXPECT_TRUE(start.commands().empty());
  MemoryConsole exit;
  // Shift-Tab from the drive box goes backwards, straight to the exit box.
  ASSERT_TRUE(RunProgramWith(exit, {kShiftTab, paste}).waiting);  // no closing screen
  EXPECT_EQ(exit.screen().At(15, 55).Foreground(), 12);
  for (const MemoryConsole* console : {&drive, &start, &exit}) EXPECT_EQ(console->bells(), 0);
}

TEST(BackupCommandTest, TheLine) {
  const std::string forty(40, 'L');
  // The label goes between the quotes unchanged, shell characters included. It needs no escaping
  // for a quote, because the label box refuses that character.
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"A:", "", R"(TAPE.EXE BACKUP A:\*.* /s/a/T="")"},
      {"B:", "DISK01", R"(TAPE.EXE BACKUP B:\*.* /s/a/T="DISK01")"},
      {"A:", "my disk", R"(TAPE.EXE BACKUP A:\*.* /s/a/T="my disk")"},
      {"A:", forty, R"(TAPE.EXE BACKUP A:\*.* /s/a/T=")" + forty + "\""},
      {"B:", "$(rm -rf x);`y`", R"(TAPE.EXE BACKUP B:\*.* /s/a/T="$(rm -rf x);`y`")"},
  };
  for (const auto& [drive, label, line] : cases) EXPECT_EQ(BuildBackupCommand(drive, label), line);
  // The fixed text with a drive and an empty label is 32 characters, so a full label of 40 makes
  // 72.
  EXPECT_EQ(BuildBackupCommand("A:", "").size(), 32u);
  EXPECT_EQ(BuildBackupCommand("A:", forty).size(), 72u);
}

TEST(StartBackupBoxTest, KeysWithoutAUseDoNothing) {
  MemoryConsole console;
  // Two Tabs reach the start-backup box. Up and F1 are silent here, while the label box beeps at
  // them.
  ASSERT_TRUE(RunProgramWith(console, {kTab, kTab, "x", kEscape, kBackspace, kUp, kF1}).waiting);
  EXPECT_EQ(console.screen().At(15, 30).Foreground(), 12);
  EXPECT_TRUE(console.commands().empty());
  EXPECT_EQ(console.bells(), 0);
}

TEST(StartBackupBoxTest, EnterRunsTheBackupAndRebuildsWithTheDriveBoxFocused) {
  MemoryConsole console;
  console.OnKey([&] {
    // The run starts on a cleared light grey screen; the line is the chosen drive and label.
    if (console.commands().size() == 1 && console.KeysLeft() == 1) {
      // With one key left only the final Tab is to come: the run is over, and the rebuilt screen
      // must already have the drive box focused.
      EXPECT_EQ(console.screen().At(9, 7).Foreground(), 12);
    }
  });
  // The first Enter leaves the label box, the second starts the backup, and the Tab appended below
  // shows where the focus goes after the rebuild.
  const auto keys = std::vector{kDown, kTab} + Keys("Disk 1") + std::vector{kEnter, kEnter};
  ASSERT_TRUE(RunProgramWith(console, keys + std::vector{kTab}).waiting);
  ASSERT_EQ(console.commands(),
            std::vector<std::string>{R"(TAPE.EXE BACKUP B:\*.* /s/a/T="Disk 1")"});
  const Screen& screen = console.screen();
  EXPECT_EQ(Text(screen, 3, 10, 70),
            "Wexmoor-Stacks Utility for Colorado Memory Systems Tape Drive");
  // The label survives the rebuild, and its cursor mark shows because the last Tab moved the focus
  // into the label box.
  EXPECT_EQ(Field(screen), "Disk 1_" + std::string(33, ' '));
  EXPECT_EQ(screen.At(12, 10).glyph, 16);
  // Tab in the rebuilt drive box went to the label box; the start-backup box is not focused.
  EXPECT_EQ(screen.At(9, 26).Foreground(), 12);
  EXPECT_EQ(screen.At(15, 30).Foreground(), 11);
  EXPECT_EQ(screen.At(9, 7).Foreground(), 11);
}

TEST(StartBackupBoxTest, TheRebuiltDriveBoxHandsOnAsAlways) {
  // Enter leaves the drive box just as Tab does; Shift-Tab goes backwards to the exit box. The
  // rebuilt box must keep to this as the first one does.
  const std::pair<std::string, const char*> cases[] = {
      {kTab, "label"}, {kEnter, "label"}, {kShiftTab, "exit"}};
  for (const auto& [key, where] : cases) {
    MemoryConsole console;
    ASSERT_TRUE(RunProgramWith(console, {kTab, kTab, kEnter, key}).waiting);
    const bool label = std::string(where) == "label";
    EXPECT_EQ(console.screen().At(9, 26).Foreground(), label ? 12 : 11) << where;
    EXPECT_EQ(console.screen().At(15, 55).Foreground(), label ? 11 : 12) << where;
    // The shared DrawOnly flag must be false again once the program waits for a key after the
    // rebuild.
    EXPECT_FALSE(DrawOnly);
  }
}

TEST(StartBackupBoxTest, ASecondRunPassesTheSameLine) {
  MemoryConsole console;
  // Drive box -> label -> start, Enter; rebuilt drive box: Shift-Tab to exit, Shift-Tab to start.
  ASSERT_TRUE(
      RunProgramWith(console, {kTab, "q", kTab, kEnter, kShiftTab, kShiftTab, kEnter}).waiting);
  // The drive and label are still set after the first run, so the second line is the same to the
  // letter.
  EXPECT_EQ(console.commands(),
            (std::vector<std::string>(2, R"(TAPE.EXE BACKUP A:\*.* /s/a/T="q")")));
}

TEST(StartBackupBoxTest, AFailedBackupIsReportedAndWaitsForAKey) {
  // Each result is an exit status and a signal, and a signal other than 0 decides the wording.
  // 0xC000013A doesn't fit a positive int; as a decimal it would read -1073741510, so the notice
  // must give it in hexadecimal.
  const std::pair<CommandResult, std::string> cases[] = {
      {{3, 0}, "The backup command ended with status 3. Press any key to continue."},
      {{0, 9}, "The backup command was ended by signal 9. Press any key to continue."},
      {{static_cast<int>(0xC000013Au), 0},
       "The backup command ended with status 0xC000013A. Press any key to continue."},
  };
  for (const auto& [result, notice] : cases) {
    MemoryConsole console;
    console.ScriptCommandResult(result);
    // No key follows the Enter here, so the notice must still stand on row 1. The second console
    // adds one key and must find the main screen rebuilt.
    ASSERT_TRUE(RunProgramWith(console, {kTab, kTab, kEnter}).waiting);
    EXPECT_EQ(Text(console.screen(), 1, 1, static_cast<int>(notice.size())), notice);
    MemoryConsole dismissed;
    dismissed.ScriptCommandResult(result);
    ASSERT_TRUE(RunProgramWith(dismissed, {kTab, kTab, kEnter, "x"}).waiting);
    EXPECT_EQ(dismissed.screen().At(9, 7).Foreground(), 12);  // rebuilt, the drive box focused
    EXPECT_EQ(DriveSpec, "A:");
  }
}

TEST(ExitBoxTest, KeysWithoutAUseDoNothingAndTabMovesOn) {
  MemoryConsole console;
  // Shift-Tab reaches the exit box, where these keys must neither move the focus nor ring.
  ASSERT_TRUE(RunProgramWith(console, {kShiftTab, "x", kEscape, kBackspace, kUp, kF1}).waiting);
  EXPECT_EQ(console.screen().At(15, 55).Foreground(), 12);
  EXPECT_EQ(console.bells(), 0);
}

TEST(ExitBoxTest, TheClosingScreenThenAnyKeyEndsWithCodeZero) {
  // Up and F1 are extended keys rather than plain characters, and they must end the program just
  // as a letter does.
  for (const std::string& last_key : {std::string("x"), kUp, kF1}) {
    MemoryConsole console;
    bool checked = false;
    console.OnKey([&] {
      // Only the last key is still to come at this point, so the closing screen is complete and
      // waiting for it.
      if (console.KeysLeft() != 1) return;
      const Screen& screen = console.screen();
      EXPECT_EQ(Text(screen, 1, 30, 48), "Thank you for using");
      // Columns 6 to 72 are 67 cells: an edge of 65 between two corners.
      EXPECT_EQ(Text(screen, 2, 6, 72), Edge(65));
      EXPECT_EQ(Text(screen, 3, 1, 7), "     | ");
      EXPECT_EQ(screen.At(3, 72).glyph, 179);
      EXPECT_EQ(screen.At(4, 72).glyph, 179);
      EXPECT_EQ(Text(screen, 4, 28, 46), "All rights reserved");
      EXPECT_EQ(Text(screen, 19, 1, 12), "DISCLAIMER: ");
      EXPECT_EQ(Text(screen, 21, 1, 76),
                "other similar damages arising from the use or distribution of this software.");
      EXPECT_EQ(Text(screen, 23, 1, 35), "PRESS ANY KEY TO EXIT              ");
      EXPECT_EQ(screen.At(1, 30), (Cell{'T', MakeAttribute(11, 0)}));
      EXPECT_EQ(screen.At(2, 6), (Cell{218, MakeAttribute(9, 0)}));
      EXPECT_EQ(screen.At(3, 8).attribute, MakeAttribute(12, 0));
      // Attribute 28 is 16 + 12, colour 12 with blinking.
      EXPECT_EQ(screen.At(23, 1), (Cell{'P', MakeAttribute(28, 0)}));
      EXPECT_EQ(Text(screen, 22), std::string(80, ' '));
      EXPECT_EQ(screen.Row(), 24);
      EXPECT_EQ(screen.Column(), 1);
      checked = true;
    });
    const Outcome outcome = RunProgramWith(console, {kShiftTab, kEnter, last_key});
    // Without this, a callback that never met its moment would skip every expectation in it and
    // the test would still pass.
    EXPECT_TRUE(checked);
    ASSERT_EQ(outcome.exit_code, 0);
    const Screen& screen = console.screen();
    // On the way out the program leaves a blank screen in the default colours, with the cursor at
    // the top left.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Text(screen, row), std::string(80, ' '));
    EXPECT_EQ(screen.At(25, 80).attribute, 0x07);
    EXPECT_EQ(screen.Row(), 1);
    EXPECT_EQ(screen.Column(), 1);
  }
}

}  // namespace
}  // namespace tapefront
