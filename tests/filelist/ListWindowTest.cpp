// The pick list's window primitives on cell memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "filelist/ListWindow.h"
#include "support/ScreenProbe.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/terminal/ScriptDevice.h"

namespace qel {
namespace {

using testing::attrAt;
using testing::cellText;

// Tests the pick list's screen primitives, LINEBOX, TEELINE, SCROLLAREA, SCREENSIZE, SAVEROWS and
// RESTOREROWS, by calling them on a script device's cell memory and reading characters and
// attributes back cell by cell. SetUp sets green on black and puts the cursor at row 2, column 2,
// and expectConsoleUntouched checks that a primitive leaves both as they were. fillPattern marks
// every cell, so a cell the code under test did not write can be told apart from one it blanked.
// Attributes are read as background in the high nibble and foreground in the low one, so
// foreground 15 on background 5 reads as 0x5F, or 95.
struct ListWindowTest : ::testing::Test {
  ScriptDevice device;
  Console console{device};

  void SetUp() override {
    console.setColours(Green, Black);
    console.moveCursor(2, 2, true);
  }
  void expectConsoleUntouched() {
    EXPECT_EQ(console.attribute(), makeAttribute(Green, Black));
    EXPECT_EQ(console.cursor().row, 2);
    EXPECT_EQ(console.cursor().column, 2);
  }
  // Fills every cell with a distinct character/attribute pattern.
  void fillPattern() {
    // The character cycles every 26 cells and the attribute goes up by one every 26 cells, so no
    // two cells hold the same character and attribute pair.
    for (int i = 0; i < kCellCount; ++i) {
      console.cells()[static_cast<std::size_t>(i)] = makeCell(static_cast<unsigned char>('A' + i % 26), static_cast<std::uint8_t>(i / 26));
    }
  }
};

TEST_F(ListWindowTest, LineBoxStyleSixDrawsShadowAndSingleSidedDoubleFrame) {
  LINEBOX(console, 9, 58, 22, 75, 6, 15, 5, "");
  for (int row = 10; row <= 22; ++row) {
    // Style 6 puts the shadow one column left of the frame, from the second frame row down to the
    // last, in attribute 1.
    EXPECT_EQ(cellChar(console.cellAt(row, 57)), 0xB0) << row;
    EXPECT_EQ(attrAt(console, row, 57), 1) << row;
  }
  // The shadow column starts one row below the top, so the cell beside the top corner stays blank.
  EXPECT_EQ(cellChar(console.cellAt(9, 57)), ' ');
  // The bottom shadow runs along row 23, one row under the frame, and ends one column short of the
  // right edge.
  EXPECT_EQ(cellText(console, 23, 56, 74), " " + std::string(17, '\xB0') + " ");
  EXPECT_EQ(attrAt(console, 23, 73), 1);
  EXPECT_EQ(cellText(console, 9, 58, 75), "\xD5" + std::string(16, '\xCD') + "\xB8");
  EXPECT_EQ(cellText(console, 15, 58, 75), "\xB3" + std::string(16, ' ') + "\xB3");
  EXPECT_EQ(cellText(console, 22, 58, 75), "\xD4" + std::string(16, '\xCD') + "\xBE");
  // Foreground 15 on background 5 gives 0x5F, or 95, for every frame cell, the blank inside
  // included.
  for (int row = 9; row <= 22; ++row) {
    for (int column = 58; column <= 75; ++column) ASSERT_EQ(attrAt(console, row, column), 95) << row << "," << column;
  }
  expectConsoleUntouched();
}

TEST_F(ListWindowTest, LineBoxStylesTitleAndPlainBlock) {
  struct Case { int style; const char* top; const char* middle; const char* bottom; };
  for (const Case& c : {Case{1, "\xC9\xCD\xCD\xBB", "\xBA  \xBA", "\xC8\xCD\xCD\xBC"},
                        Case{3, "\xD6\xC4\xC4\xB7", "\xBA  \xBA", "\xD3\xC4\xC4\xBD"},
                        Case{4, "\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9"}}) {
    console.clearScreen();
    LINEBOX(console, 3, 5, 5, 8, c.style, 9, 1, "");
    EXPECT_EQ(cellText(console, 3, 5, 8), c.top) << c.style;
    EXPECT_EQ(cellText(console, 4, 5, 8), c.middle) << c.style;
    EXPECT_EQ(cellText(console, 5, 5, 8), c.bottom) << c.style;
    // Styles 1, 3 and 4 draw no shadow, so the row under the box and the column left of it stay
    // blank.
    EXPECT_EQ(cellText(console, 6, 4, 8), "     ") << "no shadow without it";
  }

  LINEBOX(console, 5, 10, 12, 40, 1, 14, 9, " Files ");  // background 9 keeps only its low bits
  // The title is drawn into the top edge two columns in from the corner, and the rest of the edge
  // stays frame line.
  EXPECT_EQ(cellText(console, 5, 10, 21), "\xC9\xCD\xCD Files \xCD\xCD");
  // Foreground 14 on background 9: only the low three bits of the background, 1, are kept, so the
  // attribute is 0x1E and not 0x9E.
  EXPECT_EQ(attrAt(console, 5, 14), 0x1E);

  // With every cell marked by fillPattern, the checks below can tell whether style 0 wrote outside
  // its rectangle.
  fillPattern();
  LINEBOX(console, 5, 10, 7, 14, 0, 15, 4, "Title");
  for (int row = 5; row <= 7; ++row) {
    EXPECT_EQ(cellText(console, row, 10, 14), "     ");
    // Style 0 blanks the rectangle in foreground 15 on background 4, 0x4F, and draws neither a
    // frame nor the title.
    EXPECT_EQ(attrAt(console, row, 10), 0x4F);
  }
  // Style 0 draws no shadow, so the cell below and left of the rectangle keeps its pattern
  // character.
  EXPECT_NE(cellChar(console.cellAt(8, 9)), 0xB0);
  EXPECT_NE(cellChar(console.cellAt(5, 15)), ' ');
}

TEST_F(ListWindowTest, TeeLineDrawsVerticalAndHorizontalDividers) {
  // Both ends share column 73, so the divider runs down the column; row 9 and row 22 get end
  // pieces, and the rows between get the plain line.
  TEELINE(console, 9, 73, 22, 73, 7, 15, 5);
  EXPECT_EQ(cellChar(console.cellAt(9, 73)), 209);
  EXPECT_EQ(cellChar(console.cellAt(22, 73)), 207);
  for (int row = 10; row <= 21; ++row) EXPECT_EQ(cellChar(console.cellAt(row, 73)), 179) << row;
  EXPECT_EQ(attrAt(console, 15, 73), 95);
  // The divider stops at its last row and writes nothing below it.
  EXPECT_EQ(cellChar(console.cellAt(23, 73)), ' ');

  // Both ends share row 4, so this divider runs across the row; foreground 9 on background 1 gives
  // 0x19.
  TEELINE(console, 4, 10, 4, 20, 3, 9, 1);
  EXPECT_EQ(cellText(console, 4, 10, 20), "\xC7" + std::string(9, '\xC4') + "\xB6");
  EXPECT_EQ(attrAt(console, 4, 15), 0x19);
  expectConsoleUntouched();
}

TEST_F(ListWindowTest, ScrollAreaMovesRowsAndFillsFromTheCornerAttribute) {
  fillPattern();
  // SCROLLAREA takes its fill attribute from the cell up and to the left of the rectangle's
  // top-left corner, here 0x19.
  console.cells()[cellIndex(4, 9)] = makeCell('\xDA', 0x19);  // the frame corner
  const Cells before = console.cells();
  auto originalRow = [&](int row) { return cellText(before, row, 10, 20); };

  // Direction 1 shifts rows 6 to 8 up by one and writes the text, padded with blanks, into the
  // bottom row.
  SCROLLAREA(console, 5, 10, 8, 20, 1, 1, "NEW");
  EXPECT_EQ(cellText(console, 5, 10, 20), originalRow(6));
  EXPECT_EQ(cellText(console, 7, 10, 20), originalRow(8));
  EXPECT_EQ(cellText(console, 8, 10, 20), "NEW        ");
  EXPECT_EQ(attrAt(console, 8, 10), 0x19);
  EXPECT_EQ(attrAt(console, 8, 20), 0x19);
  // Cells right of column 20 and below row 8 keep their values, so only the rectangle moves.
  EXPECT_EQ(console.cellAt(8, 21), before[cellIndex(8, 21)]) << "outside the rectangle";
  EXPECT_EQ(console.cellAt(9, 10), before[cellIndex(9, 10)]);

  console.cells() = before;
  // Direction -1 shifts rows down by one and writes the text into the top row instead.
  SCROLLAREA(console, 5, 10, 8, 20, 1, -1, "TOP");
  EXPECT_EQ(cellText(console, 5, 10, 20), "TOP        ");
  EXPECT_EQ(attrAt(console, 5, 15), 0x19);
  EXPECT_EQ(cellText(console, 6, 10, 20), originalRow(5));
  EXPECT_EQ(cellText(console, 8, 10, 20), originalRow(7));
  EXPECT_EQ(console.cellAt(4, 10), before[cellIndex(4, 10)]);

  console.cells() = before;
  // A direction other than 1 or -1 leaves every cell unchanged.
  for (int direction : {0, 2, -2}) {
    SCROLLAREA(console, 5, 10, 8, 20, 1, direction, "NO");
    EXPECT_EQ(console.cells(), before) << direction;
  }
  expectConsoleUntouched();
}

TEST_F(ListWindowTest, ScreenSizeReportsTheTextModeOfTheDevice) {
  struct Mode { TextMode mode; int columns, rows, pageSize; };
  // Only the four 25- and 43-row modes at 40 or 80 columns are known; any other mode reports its
  // column count with rows and page size 0.
  for (Mode m : {Mode{{80, 25}, 80, 25, 4096}, Mode{{40, 25}, 40, 25, 2048}, Mode{{80, 43}, 80, 43, 7136},
                 Mode{{40, 43}, 40, 43, 3696}, Mode{{64, 32}, 64, 0, 0}, Mode{{132, 50}, 132, 0, 0},
                 Mode{{79, 24}, 79, 0, 0}}) {
    device.setTextMode(m.mode);
    int columns = 0, rows = 0, pageSize = 0;
    SCREENSIZE(console, columns, rows, pageSize);
    EXPECT_EQ(columns, m.columns) << m.mode.columns << "x" << m.mode.rows;
    EXPECT_EQ(rows, m.rows) << m.mode.columns << "x" << m.mode.rows;
    EXPECT_EQ(pageSize, m.pageSize) << m.mode.columns << "x" << m.mode.rows;
  }
  struct Case { int pageSize; int rows; };
  // rowsForPageSize maps only the four known page sizes back to rows, and any other size gives 0.
  for (Case c : {Case{4096, 25}, Case{2048, 25}, Case{7136, 43}, Case{3696, 43}, Case{8192, 0}, Case{0, 0}}) {
    EXPECT_EQ(rowsForPageSize(c.pageSize), c.rows) << c.pageSize;
  }
}

// With the rows unknown nothing is copied either way; a 43-row mode copies
// no more rows than cell memory has, whatever the buffer holds.
TEST_F(ListWindowTest, RowCopiesFollowTheDevicesTextMode) {
  fillPattern();
  const Cells before = console.cells();
  std::vector<std::uint16_t> buffer(2001, 7);
  // A 100 by 40 mode has unknown rows, so SAVEROWS leaves the buffer as it was and RESTOREROWS
  // leaves the screen as it was.
  device.setTextMode({100, 40});
  SAVEROWS(console, 1, 25, buffer);
  EXPECT_EQ(buffer, std::vector<std::uint16_t>(2001, 7));
  RESTOREROWS(console, 1, 25, buffer);
  EXPECT_EQ(console.cells(), before);

  device.setTextMode({40, 43});
  std::vector<std::uint16_t> large(43 * 80 + 1, 7);
  SAVEROWS(console, 1, 43, large);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), large.begin()));
  // A 43-row mode copies only the cells the console holds, so the element just past them, index
  // 2000, keeps its 7.
  EXPECT_EQ(large[2000], 7);
  console.cells().fill(0);
  RESTOREROWS(console, 1, 43, large);
  EXPECT_EQ(console.cells(), before);
}

TEST_F(ListWindowTest, SaveAndRestoreRowsGiveTheScreenBackExactly) {
  fillPattern();
  const Cells before = console.cells();
  std::array<std::uint16_t, 2001> buffer{};
  SAVEROWS(console, 1, 25, buffer);
  WIPESCREEN(console, 15);
  LINEBOX(console, 3, 3, 20, 70, 5, 14, 4, "Member");
  RESTOREROWS(console, 1, 25, buffer);
  EXPECT_EQ(console.cells(), before);

  // A part of the screen lands at the start of the buffer and back in place.
  buffer.fill(0);
  SAVEROWS(console, 0, 2, buffer);  // first row 0 counts as 1
  EXPECT_EQ(buffer[0], before[0]);
  EXPECT_EQ(buffer[159], before[159]);
  EXPECT_EQ(buffer[160], 0);
  console.cells().fill(0);
  RESTOREROWS(console, 24, 30, buffer);  // last row past the screen counts as 25
  EXPECT_EQ(console.cellAt(24, 1), before[0]);
  EXPECT_EQ(console.cellAt(25, 80), before[159]);
  EXPECT_EQ(console.cellAt(23, 80), 0);
  expectConsoleUntouched();
}

TEST_F(ListWindowTest, RowCopiesStayInsideBufferAndScreen) {
  struct Capacity { std::size_t cells; int rows; };
  // Capacity counts whole 80-cell rows: 2001 cells gives 25 rows, 1981 gives 24, and 40 gives 0.
  for (Capacity c : {Capacity{2001, 25}, Capacity{2000, 25}, Capacity{1981, 24}, Capacity{81, 1},
                     Capacity{80, 1}, Capacity{40, 0}, Capacity{0, 0}}) {
    EXPECT_EQ(rowBufferCapacity(c.cells), c.rows) << c.cells;
  }
  fillPattern();
  std::vector<std::uint16_t> small(1981, 0);  // 24.75 rows by the rounding rule, 24 by room
  SAVEROWS(console, 1, 25, small);
  // 24 rows fill indices 0 to 1919, so index 1920 is not written.
  EXPECT_EQ(small[1919], console.cells()[1919]);
  EXPECT_EQ(small[1920], 0);

  struct Span { int first, last, screenRows, capacity, expectFirst, expectLast; };
  // rowsToCopy raises the first row to at least 1 and lowers the last to the screen's rows and the
  // buffer's rows. With 0 screen rows the last row becomes 0, and a first row past the last is
  // returned as given.
  for (Span s : {Span{1, 25, 25, 25, 1, 25}, Span{-3, 5, 25, 25, 1, 5}, Span{1, 25, 0, 25, 1, 0},
                 Span{10, 40, 25, 12, 10, 12}, Span{5, 4, 25, 25, 5, 4}}) {
    const RowSpan span = rowsToCopy(s.first, s.last, s.screenRows, s.capacity);
    EXPECT_EQ(span.first, s.expectFirst);
    EXPECT_EQ(span.last, s.expectLast);
  }
}

}  // namespace
}  // namespace qel
