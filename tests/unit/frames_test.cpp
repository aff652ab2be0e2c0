// The frame and the title frame, cell for cell.
#include "app/frames.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/memory_console.h"
#include "screen_picture.h"

namespace tapefront {
namespace {

using test_support::Backgrounds;
using test_support::Edge;
using test_support::Foregrounds;
using test_support::Text;

TEST(FramesTest, DrawFrameInTheCurrentColoursOnly) {
  MemoryConsole console;
  SetColor(14, 1);
  // The arguments are top, bottom, left and right, all inclusive: rows 9 to 13 and columns 7 to
  // 15. Reading columns 6 to 16 adds one blank on each side, which shows that nothing is drawn
  // outside.
  DrawFrame(9, 13, 7, 15);
  const Screen& screen = console.screen();
  EXPECT_EQ(Text(screen, 9, 6, 16), " +-------+ ");
  for (int row = 10; row <= 12; ++row) EXPECT_EQ(Text(screen, row, 6, 16), " |       | ");
  EXPECT_EQ(Text(screen, 13, 6, 16), " +-------+ ");
  EXPECT_EQ(Foregrounds(screen, 9, 7, 15), "EEEEEEEEE");
  EXPECT_EQ(Foregrounds(screen, 10, 8, 14), "7777777");  // the inside is untouched
  // Text shows all four corners as a plus sign, so the code page bytes are checked as well to tell
  // them apart.
  EXPECT_EQ(screen.At(9, 7).glyph, 218);
  EXPECT_EQ(screen.At(9, 15).glyph, 191);
  EXPECT_EQ(screen.At(13, 7).glyph, 192);
  EXPECT_EQ(screen.At(13, 15).glyph, 217);
}

TEST(FramesTest, TitleFrameOnAClearedBlueScreen) {
  MemoryConsole console;
  DrawTitleFrame();
  const Screen& screen = console.screen();
  EXPECT_EQ(Text(screen, 1), std::string(80, ' '));
  // Columns 8 to 72 are 65 cells: two corners and 63 cells of line between them.
  EXPECT_EQ(Text(screen, 2, 8, 72), Edge(63));
  EXPECT_EQ(Text(screen, 3),
            "       | Wexmoor-Stacks Utility for Colorado Memory Systems Tape Drive |        ");
  EXPECT_EQ(Text(screen, 4, 8, 72),
            "|             Published by the tapefront developers.            |");
  EXPECT_EQ(Text(screen, 5, 8, 72), Edge(63));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Foregrounds(screen, row), std::string(80, 'B')) << row;
    EXPECT_EQ(Backgrounds(screen, row), std::string(80, '1')) << row;
  }
  // The colours stay set after the call, so whatever is drawn next continues in 11 on 1.
  EXPECT_EQ(screen.Foreground(), 11);
  EXPECT_EQ(screen.Background(), 1);
}

}  // namespace
}  // namespace tapefront
