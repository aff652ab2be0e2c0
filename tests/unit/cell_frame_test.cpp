// The model as console cells: glyphs, the attribute word, blink phases, and the changed runs.
#include "console/windows/cell_frame.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/memory_console.h"

namespace tapefront {
namespace {

class CellFrameTest : public ::testing::Test {
 protected:
  MemoryConsole console;
  Screen& screen = console.screen();

  const ConsoleCell& At(const CellFrame& frame, int row, int column) {
    return frame[(row - 1) * kColumns + column - 1];
  }
};

TEST_F(CellFrameTest, GlyphsAsUnicodeAndColoursAsTheConsoleAttribute) {
  screen.SetColor(14, 1);
  screen.MoveCursor(3, 5);
  screen.WriteText(
      "\xda\x10"
      "A");
  screen.SetColor(0, 15);  // background 15 shows as 7; bit 7 would be a bright background
  screen.WriteText("\x82");
  const CellFrame frame = MakeCellFrame(screen, false);
  EXPECT_EQ(At(frame, 3, 5), (ConsoleCell{u'\u250c', 0x1E}));
  EXPECT_EQ(At(frame, 3, 6), (ConsoleCell{u'\u25ba', 0x1E}));
  EXPECT_EQ(At(frame, 3, 7), (ConsoleCell{u'A', 0x1E}));
  EXPECT_EQ(At(frame, 3, 8), (ConsoleCell{u'\u00e9', 0x70}));
  EXPECT_EQ(At(frame, 1, 1), (ConsoleCell{u' ', 0x07}));
}

// The hidden phase is a blank in the cell's own colours, never a foreground equal to the
// background: wine's terminal output loses the background of the cells after such a cell.
TEST_F(CellFrameTest, BlinkingCellsAreBlanksInTheirOwnColoursInTheHiddenPhase) {
  EXPECT_FALSE(HasBlinkingCells(screen));
  screen.SetColor(16 + 12, 1);
  screen.WriteText("_");
  screen.SetColor(16, 15);  // the label field's cursor mark: blinking black on white
  screen.WriteText("_");
  EXPECT_TRUE(HasBlinkingCells(screen));
  EXPECT_EQ(At(MakeCellFrame(screen, false), 1, 1), (ConsoleCell{u'_', 0x1C}));
  EXPECT_EQ(At(MakeCellFrame(screen, true), 1, 1), (ConsoleCell{u' ', 0x1C}));
  EXPECT_EQ(At(MakeCellFrame(screen, false), 1, 2), (ConsoleCell{u'_', 0x70}));
  EXPECT_EQ(At(MakeCellFrame(screen, true), 1, 2), (ConsoleCell{u' ', 0x70}));
}

TEST_F(CellFrameTest, TextFrameWritesLinesFromTheTopLeft) {
  const CellFrame frame = TextFrame({"ab", "", "c"});
  EXPECT_EQ(At(frame, 1, 1), (ConsoleCell{u'a', 0x07}));
  EXPECT_EQ(At(frame, 1, 2), (ConsoleCell{u'b', 0x07}));
  EXPECT_EQ(At(frame, 1, 3), (ConsoleCell{u' ', 0x07}));
  EXPECT_EQ(At(frame, 3, 1), (ConsoleCell{u'c', 0x07}));
}

TEST_F(CellFrameTest, OnlyChangedCellsAreWritten) {
  const CellFrame before = MakeCellFrame(screen, false);
  EXPECT_TRUE(ChangedRuns(before, before).empty());
  screen.MoveCursor(2, 1);
  screen.WriteText("ab");
  screen.MoveCursor(2, 80);
  screen.WriteText("z");
  screen.MoveCursor(25, 10);
  screen.SetColor(7, 1);
  screen.WriteText(" ");  // same glyph, other colour
  const std::vector<CellRun> expected = {{1, 0, 2}, {1, 79, 1}, {24, 9, 1}};
  EXPECT_EQ(ChangedRuns(before, MakeCellFrame(screen, false)), expected);
}

}  // namespace
}  // namespace tapefront
