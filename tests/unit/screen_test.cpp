// The console model's rules: where text lands, line ends, scrolling, control bytes, TabTo and
// the values it refuses.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/console.h"
#include "console/memory_console.h"
#include "screen_picture.h"

namespace tapefront {
namespace {

using test_support::Text;

// Each test gets a console of its own in memory. The tests write through `screen` directly, except
// the last two, which call the free functions and find their effect on this same screen.
class ScreenTest : public ::testing::Test {
 protected:
  MemoryConsole console;
  // Refers to the screen inside `console`, so it has to be declared after it: members are
  // initialised in order of declaration.
  Screen& screen = console.screen();
};

TEST_F(ScreenTest, StartsBlankInLightGreyOnBlackAtTheTopLeft) {
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.Row(), 1);
  EXPECT_EQ(screen.Column(), 1);
  EXPECT_EQ(screen.Foreground(), 7);
  EXPECT_EQ(screen.Background(), 0);
}

// 28 is 16 + 12, which gives foreground 12 with blinking, and background 15 is kept as 15 mod 8 =
// 7. The second SetColor gives only a foreground below 16, so blinking ends while background 7
// remains.
TEST_F(ScreenTest, CellsShowForegroundBackgroundModEightAndBlink) {
  screen.SetColor(28, 15);
  screen.WriteText("x");
  const Cell cell = screen.At(1, 1);
  EXPECT_EQ(cell.Foreground(), 12);
  EXPECT_EQ(cell.Background(), 7);
  EXPECT_TRUE(cell.Blinks());
  screen.SetColor(3);  // the background stays
  screen.WriteText("y");
  EXPECT_EQ(screen.At(1, 2).Background(), 7);
  EXPECT_FALSE(screen.At(1, 2).Blinks());
}

// One write of `length` characters from `column` on row 10: where the cursor must stand
// afterwards, and the cell in which the first character must land.
struct Placement {
  int column;
  int length;
  int row_after;
  int column_after;
  int first_row;
  int first_column;
};

TEST_F(ScreenTest, TextThatDoesNotFitStartsOnTheNextRow) {
  const Placement cases[] = {
      {75, 10, 11, 11, 11, 1},  // longer than 81 - column: a line end first
      {75, 6, 10, 81, 10, 75},  // exactly fits: the row is full, no line end yet
      {1, 80, 10, 81, 10, 1},
      {1, 85, 11, 6, 10, 1},  // from column 1 it wraps at the end of the row
      {81, 1, 11, 2, 11, 1},  // a full row: any text goes to the next one
  };
  for (const auto& c : cases) {
    // MoveCursor refuses column 81, so that state is reached as a program would reach it: one
    // character written in column 80 leaves the cursor just past the row.
    screen.MoveCursor(10, c.column == 81 ? 80 : c.column);
    if (c.column == 81) screen.WriteText("z");
    screen.WriteText(std::string(c.length, 'x'));
    EXPECT_EQ(screen.Row(), c.row_after) << c.column << "+" << c.length;
    EXPECT_EQ(screen.Column(), c.column_after) << c.column << "+" << c.length;
    EXPECT_EQ(screen.At(c.first_row, c.first_column).glyph, 'x') << c.column << "+" << c.length;
    // Without this, an x left by one case could satisfy the glyph check of a later one.
    screen.ClearScreen();
  }
}

// The 80 characters leave the cursor at column 81 of row 5, still on that row. The line end then
// moves to row 6; had the full row already advanced by itself, the cursor would end on row 7.
TEST_F(ScreenTest, EightyCharactersThenALineEndAdvanceOneRow) {
  screen.MoveCursor(5, 1);
  screen.WriteLine(std::string(80, 'x'));
  EXPECT_EQ(screen.Row(), 6);
  EXPECT_EQ(screen.Column(), 1);
}

TEST_F(ScreenTest, LineEndsFromRows24And25ScrollRows1To24Only) {
  // Marks each row with its own letter, from a in row 1 to x in row 24 and y in row 25, so the
  // checks below can tell how far each row moved.
  for (int row = 1; row <= 25; ++row) {
    screen.MoveCursor(row, 1);
    screen.WriteText(std::string(1, static_cast<char>('a' + row - 1)));
  }
  screen.SetColor(2, 4);
  // Both line ends scroll once and leave the cursor on row 24. After two scrolls the c of row 3
  // stands in row 1 and the x of row 24 in row 22, and the two freed rows are blank in the colours
  // set just above.
  for (int row : {24, 25}) {
    screen.MoveCursor(row, 3);
    screen.LineEnd();
    EXPECT_EQ(screen.Row(), 24);
    EXPECT_EQ(screen.Column(), 1);
  }
  EXPECT_EQ(Text(screen, 1, 1, 1), "c");
  EXPECT_EQ(Text(screen, 22, 1, 1), "x");
  EXPECT_EQ(screen.At(23, 1), (Cell{' ', MakeAttribute(2, 4)}));
  EXPECT_EQ(screen.At(24, 1), (Cell{' ', MakeAttribute(2, 4)}));
  EXPECT_EQ(Text(screen, 25, 1, 1), "y");  // row 25 never scrolls
}

TEST_F(ScreenTest, ControlBytesActInsteadOfShowing) {
  struct Case {
    const char* text;
    int start_row, start_column, row, column;
  };
  // Tab stops lie eight columns apart (1, 9, 17), so "ab" from column 3 reaches column 5 and the
  // tab goes on to 9. The four cursor bytes stop at the screen's edges instead of wrapping or
  // scrolling.
  const Case cases[] = {
      {"\t", 5, 1, 5, 9},   {"ab\t", 5, 3, 5, 9},   {"\t", 5, 9, 5, 17},    {"\n", 5, 7, 6, 1},
      {"\r", 5, 7, 6, 1},   {"\x0b", 5, 7, 1, 1},   {"\x1c", 5, 7, 5, 8},   {"\x1d", 5, 7, 5, 6},
      {"\x1e", 5, 7, 4, 7}, {"\x1f", 5, 7, 6, 7},   {"\x1c", 5, 80, 5, 80}, {"\x1d", 5, 1, 5, 1},
      {"\x1e", 1, 7, 1, 7}, {"\x1f", 25, 7, 25, 7}, {"\a", 5, 7, 5, 7},
  };
  for (const auto& c : cases) {
    screen.ClearScreen();
    screen.MoveCursor(c.start_row, c.start_column);
    screen.WriteText(c.text);
    EXPECT_EQ(screen.Row(), c.row) << ::testing::PrintToString(std::string(c.text));
    EXPECT_EQ(screen.Column(), c.column) << ::testing::PrintToString(std::string(c.text));
    // Picture turns a glyph it cannot show into '?', so a control byte stored in a cell of the
    // starting row would be found here.
    EXPECT_EQ(Text(screen, c.start_row).find('?'), std::string::npos);
  }
  // Counted over the whole loop: only the "\a" case may ring, and clearing the screen between
  // cases does not lose the bell.
  EXPECT_EQ(screen.TakeBells(), 1);
}

TEST_F(ScreenTest, FormFeedClearsInTheCurrentColours) {
  screen.WriteText("abc");
  screen.SetColor(14, 1);
  // The literal is in two pieces because a hex escape takes every hex digit that follows, and d is
  // one. The d must land in column 1, which shows that the form feed also sends the cursor home.
  screen.WriteText(
      "\x0c"
      "d");
  EXPECT_EQ(Text(screen, 1, 1, 3), "d  ");
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', MakeAttribute(14, 1)}));
}

TEST_F(ScreenTest, OtherBytesShowAsGlyphs) {
  // The length is given because the first byte is NUL, at which a plain C string would end.
  screen.WriteText(std::string("\x00\x01\x10\x1b\xc4\xff", 6));
  const int expected[] = {0, 1, 16, 27, 196, 255};
  for (int column = 1; column <= 6; ++column) {
    EXPECT_EQ(screen.At(1, column).glyph, expected[column - 1]);
  }
}

TEST_F(ScreenTest, TabToWritesBlanksUpToTheTargetColumn) {
  struct Case {
    int row, column, target, row_after, column_after;
  };
  const Case cases[] = {
      {3, 5, 10, 3, 10},   // forwards
      {3, 10, 10, 3, 10},  // the current column: nothing
      {3, 20, 10, 4, 10},  // backwards: a line end first
      {3, 5, 0, 4, 1},     // below 1 counts as 1
      {3, 5, 85, 3, 5},    // 85 is column 5
  };
  for (const auto& c : cases) {
    // The screen is cleared in 7 on 0 before the colours change, so a cell with attribute 1 on 2
    // can only have been written by TabTo.
    screen.SetColor(7, 0);
    screen.ClearScreen();
    screen.MoveCursor(c.row, c.column);
    screen.SetColor(1, 2);
    screen.TabTo(c.target);
    EXPECT_EQ(screen.Row(), c.row_after);
    EXPECT_EQ(screen.Column(), c.column_after);
    // After a line end the blanks start at column 1 of the new row, otherwise at the old cursor
    // position. The target cell itself is left untouched, as the last check shows.
    const int first = c.row_after == c.row ? c.column : 1;
    for (int column = first; column < c.column_after; ++column) {
      EXPECT_EQ(screen.At(c.row_after, column).attribute, MakeAttribute(1, 2));
    }
    EXPECT_EQ(screen.At(c.row_after, c.column_after).attribute, 0x07);
  }
}

// A presenter skips the rows whose stamp it has shown: every way of writing a row must change it.
TEST_F(ScreenTest, RowStampsChangeWithEveryWriteToTheirRow) {
  // Runs `change` and returns the numbers of the rows whose stamp differs afterwards, each
  // followed by a blank. The calls below build on each other: each starts where the one before
  // left the cursor.
  auto changed_rows = [&](const std::function<void()>& change) {
    std::uint64_t before[25];
    for (int row = 1; row <= 25; ++row) before[row - 1] = screen.RowStamp(row);
    change();
    std::string rows;
    for (int row = 1; row <= 25; ++row) {
      if (screen.RowStamp(row) != before[row - 1]) rows += std::to_string(row) + " ";
    }
    return rows;
  };
  auto rows = [](int first, int last) {
    std::string text;
    for (int row = first; row <= last; ++row) text += std::to_string(row) + " ";
    return text;
  };
  EXPECT_EQ(changed_rows([&] { screen.MoveCursor(5, 79); }), "");
  EXPECT_EQ(changed_rows([&] { screen.WriteText("abc"); }), "6 ");  // does not fit on row 5
  EXPECT_EQ(changed_rows([&] { screen.TabTo(20); }), "6 ");
  screen.MoveCursor(25, 1);
  EXPECT_EQ(changed_rows([&] { screen.LineEnd(); }), rows(1, 24));  // the scroll
  EXPECT_EQ(changed_rows([&] { screen.ClearScreen(); }), rows(1, 25));
  Screen other;
  other.WriteText("x");
  EXPECT_NE(other.RowStamp(1), screen.RowStamp(1));  // unique across screens
}

TEST_F(ScreenTest, OutOfRangeValuesAreIllegalFunctionCalls) {
  // These are the free functions a program calls, not the methods of Screen. Rows 0 and 26, column
  // 81 and background 16 each lie one step beyond a value that other tests use successfully.
  const std::function<void()> calls[] = {
      [&] { SetColor(32); },     [&] { SetColor(-1); },      [&] { SetColor(7, 16); },
      [&] { MoveCursor(0, 1); }, [&] { MoveCursor(26, 1); }, [&] { MoveCursor(1, 81); },
      [&] { Chr(256); },         [&] { Chr(-1); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "accepted";
    } catch (const FatalRaised& failure) {
      EXPECT_EQ(failure.message, "Illegal function call");
    }
  }
}

TEST_F(ScreenTest, TheFatalReportStandsAtTheOutputPosition) {
  // The report is 35 characters long and would fit in the 51 columns left from column 30, yet it
  // stands at the start of row 8: a line end comes first when the cursor is not in column 1.
  // Another one follows the report, hence row 9.
  screen.MoveCursor(7, 30);
  EXPECT_THROW(MoveCursor(30, 1), FatalRaised);
  EXPECT_EQ(Text(screen, 8, 1, 35), "Illegal function call in MoveCursor");
  EXPECT_EQ(screen.Row(), 9);
}

}  // namespace
}  // namespace tapefront
