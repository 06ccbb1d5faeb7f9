// The screen, prompt and keyboard primitives on the script device.
#include <gtest/gtest.h>

#include "support/ScreenProbe.h"
#include "toolkit/screen/Primitives.h"

namespace qel {
namespace {

using testing::attrAt;
using testing::cellText;
using testing::FrameRecorder;

// FrameRecorder records every frame shown (device.frames) and the tones played, so the tests can
// check steps that later drawing overwrites.
struct PrimitivesTest : ::testing::Test {
  FrameRecorder device;
  Console console{device};

  // Checks the console state that a primitive leaves behind: colours, cursor position and whether
  // the cursor is visible.
  void expectColoursAndCursor(int fg, int bg, int row, int column, bool visible) {
    EXPECT_EQ(console.foreground(), fg);
    EXPECT_EQ(console.background(), bg);
    EXPECT_EQ(console.cursor().row, row);
    EXPECT_EQ(console.cursor().column, column);
    EXPECT_EQ(console.cursor().visible, visible);
  }
};

// Column 0 centres the text at column 40 - length/2, with halves rounding up: a length of 35 gives
// 22.5, so 23, and a length of 1 gives 39.5, so 40.
TEST_F(PrimitivesTest, PrintAtCentresOnColumnZeroAndLeavesCursorAfterText) {
  struct Case { int length; int column; };
  for (Case c : {Case{35, 23}, Case{17, 32}, Case{16, 32}, Case{20, 30}, Case{1, 40}}) {
    const std::string text(static_cast<std::size_t>(c.length), 'x');
    PRINTAT(console, 5, 0, Yellow, Blue, text);
    EXPECT_EQ(console.cursor().column, c.column + c.length) << c.length;
    EXPECT_EQ(cellChar(console.cellAt(5, c.column)), 'x') << c.length;
    // The blank cell just before the text shows that it starts exactly at that column.
    EXPECT_EQ(cellChar(console.cellAt(5, c.column - 1)), ' ') << c.length;
    console.clearScreen();
  }
  // Adding 16 to the foreground sets blink. The attribute is 0x80 | Blue's 0x10 | LightRed's 0x0C
  // = 0x9C. The console keeps 28 as its foreground.
  PRINTAT(console, 7, 12, LightRed + 16, Blue, "Busy");
  EXPECT_EQ(cellText(console, 7, 12, 15), "Busy");
  EXPECT_EQ(attrAt(console, 7, 12), 0x80 | 0x1C);  // blinking light red on blue
  expectColoursAndCursor(28, Blue, 7, 16, true);
}

// 400 '#' characters fill rows 1 to 5. The box on rows 2 to 5 and columns 3 to 8 has full blocks
// (0xDB) at its sides, half blocks (0xDF on top, 0xDC at the bottom) between them, and a blank
// inside. The '#' at columns 2 and 9 stays. The cursor ends after the bottom row, hidden.
TEST_F(PrimitivesTest, DrawBoxFramesWithBlocksClearsInsideAndHidesCursor) {
  console.moveCursor(1, 1);
  console.print(std::string(400, '#'));
  DRAWBOX(console, 2, 3, 5, 8, LightBlue, Blue);
  EXPECT_EQ(cellText(console, 2, 3, 8), "\xDB\xDF\xDF\xDF\xDF\xDB");
  EXPECT_EQ(cellText(console, 3, 2, 9), "#\xDB    \xDB#");
  EXPECT_EQ(cellText(console, 4, 3, 8), "\xDB    \xDB");
  EXPECT_EQ(cellText(console, 5, 3, 8), "\xDB\xDC\xDC\xDC\xDC\xDB");
  // 0x19 is light blue (9) on blue (0x10).
  EXPECT_EQ(attrAt(console, 4, 5), 0x19);
  expectColoursAndCursor(LightBlue, Blue, 5, 9, false);

  // Without inner rows the cursor keeps its visibility.
  console.moveCursor(1, 1, true);
  DRAWBOX(console, 10, 1, 11, 2, White, Red);
  EXPECT_EQ(cellText(console, 10, 1, 2), "\xDB\xDB");
  expectColoursAndCursor(White, Red, 11, 3, true);
}

// 0x19 is light blue on blue, 0x04 red on black and 0x4F white on red. The banner leaves the
// colours red on black and the cursor at row 6, column 1.
TEST_F(PrimitivesTest, TitleBarLaysOutTheBanner) {
  TITLEBAR(console);
  EXPECT_EQ(cellText(console, 1), "\xDB" + std::string(78, '\xDF') + "\xDB");
  EXPECT_EQ(cellText(console, 3), "\xDB" + std::string(78, '\xDC') + "\xDB");
  const std::string row2 = cellText(console, 2);
  EXPECT_EQ(row2.substr(0, 6), "\xDB \xB0\xB1\xB2\xDB");
  EXPECT_EQ(row2.substr(6, 10), " Q.E.L. - ");
  EXPECT_EQ(row2.substr(69, 5), "v3.0 ");
  EXPECT_EQ(row2.substr(74, 6), "\xDB\xB2\xB1\xB0 \xDB");
  EXPECT_EQ(attrAt(console, 2, 2), 0x19);
  EXPECT_EQ(attrAt(console, 2, 3), 0x04);
  EXPECT_EQ(attrAt(console, 2, 7), 0x4F);
  EXPECT_EQ(attrAt(console, 2, 74), 0x4F);
  EXPECT_EQ(attrAt(console, 2, 78), 0x04);
  EXPECT_EQ(attrAt(console, 2, 79), 0x19);
  expectColoursAndCursor(Red, Black, 6, 1, true);
}

// 79 squares (0xFE), with column 80 left blank; 0x09 is light blue on black.
TEST_F(PrimitivesTest, DividerPrintsSquaresAndMovesToNextRow) {
  console.moveCursor(8, 1);
  DIVIDER(console);
  EXPECT_EQ(cellText(console, 8), std::string(79, '\xFE') + " ");
  EXPECT_EQ(attrAt(console, 8, 79), 0x09);
  expectColoursAndCursor(LightBlue, Black, 9, 1, true);
}

// '|' splits the text into pieces drawn alternately in attrA and attrB, and the bars themselves
// are not written. An empty piece ends the drawing: "A||B" writes only A, and "|A" writes nothing.
// The column comes back just past the last character written. The console's colours and cursor are
// never changed.
TEST_F(PrimitivesTest, TwoToneAlternatesPiecesAndReturnsNextColumn) {
  struct Case {
    const char* text; int column; int attrA; int attrB;
    std::vector<std::pair<int, int>> attrsAt;  // column, attribute
    const char* written;
    int returned;
  };
  const std::vector<Case> cases = {
      {" 1| - Start processing|", 54, 12, 15, {{54, 12}, {55, 12}, {56, 15}, {74, 15}, {75, 7}},
       " 1 - Start processing", 75},
      {" Current File |:| ", 15, 15, 31, {{15, 15}, {28, 15}, {29, 31}, {30, 15}, {31, 7}},
       " Current File : ", 31},
      {"A||B", 10, 12, 15, {{10, 12}, {11, 7}}, "A ", 11},
      {"|A", 10, 12, 15, {{10, 7}}, " ", 10},
      {"", 10, 12, 15, {{10, 7}}, " ", 10},
  };
  for (const Case& c : cases) {
    // Clearing in light grey on black gives untouched cells attribute 7, so 7 marks a cell TWOTONE
    // did not write.
    console.setColours(LightGrey, Black);
    console.clearScreen();
    console.setColours(Green, Black);
    console.moveCursor(3, 3);
    int column = c.column;
    TWOTONE(console, 11, column, c.attrA, c.attrB, c.text);
    EXPECT_EQ(column, c.returned) << c.text;
    const std::string written(c.written);
    EXPECT_EQ(cellText(console, 11, c.column, c.column + static_cast<int>(written.size()) - 1), written) << c.text;
    for (auto [at, attr] : c.attrsAt) EXPECT_EQ(attrAt(console, 11, at), attr) << c.text << " column " << at;
    expectColoursAndCursor(Green, Black, 3, 3, true);
  }
}

// Characters go straight into cells with the given attribute and run on to the next row. The text
// stops at the end of row 25. The console's colours and cursor stay as they were.
TEST_F(PrimitivesTest, FastPrintRunsOnAcrossRowsAndStopsAtTheEndOfTheScreen) {
  FASTPRINT(console, "ABCD", 4, 79, 0x1E);
  EXPECT_EQ(cellText(console, 4, 79, 80), "AB");
  EXPECT_EQ(cellText(console, 5, 1, 2), "CD");
  EXPECT_EQ(attrAt(console, 5, 2), 0x1E);
  FASTPRINT(console, "XYZ", 25, 79, 0x1E);  // the Z would fall off the screen
  EXPECT_EQ(cellText(console, 25, 79, 80), "XY");
  expectColoursAndCursor(LightGrey, Black, 1, 1, true);
}

// 16 characters centred on 66 start at 66 - 8 = 58 and end at 73. Frame n shows the text rotated
// left by n characters. The key at 0.5 s ends the marquee and is taken; the z behind it stays. The
// cursor ends after column 73.
TEST_F(PrimitivesTest, MarqueeRotatesOneCharacterPerStepAtAFixedColumn) {
  const std::string text = "Press Any Key...";
  device.after(0.5).type("k").type("z");
  int centre = 66;
  const double start = device.now();
  MARQUEE(console, 22, centre, Yellow, Blue, text);

  ASSERT_GE(device.frames.size(), 4u);
  for (std::size_t step = 0; step < device.frames.size(); ++step) {
    const std::string expected = text.substr(step) + text.substr(0, step);
    EXPECT_EQ(cellText(device.frames[step], 22, 58, 73), expected) << "step " << step;
    // Nothing is drawn left of the text's first column.
    EXPECT_EQ(cellText(device.frames[step], 22, 57, 57), " ");
  }
  // Steps of two clock ticks; the key that ended it is gone, the next stays.
  EXPECT_NEAR((device.now() - start) / static_cast<double>(device.frames.size()), 2 * kClockTick, 0.02);
  EXPECT_EQ(console.readKey(), "z");
  EXPECT_EQ(centre, 66);
  expectColoursAndCursor(Yellow, Blue, 22, 74, true);
}

// With a key already waiting, one frame is shown and the key is taken. A centre of 0 is written
// back as 40. The start is centre - 7.5: 32.5 goes to 32, and with centre 41, 33.5 goes to 34.
TEST_F(PrimitivesTest, MarqueeWithAKeyWaitingShowsOneFrameAndCentresOnFortyForZero) {
  device.type("x");
  int centre = 0;
  MARQUEE(console, 10, centre, White, Black, "Odd length text");  // 15 characters
  EXPECT_EQ(centre, 40);
  ASSERT_EQ(device.frames.size(), 1u);
  EXPECT_EQ(cellText(console, 10, 32, 46), "Odd length text");  // 32.5 goes to the even 32
  EXPECT_FALSE(console.peekKey());

  device.type("x");
  centre = 41;
  console.clearScreen();
  MARQUEE(console, 10, centre, White, Black, "Odd length text");
  EXPECT_EQ(cellText(console, 10, 34, 48), "Odd length text");  // 33.5 goes to the even 34
}

// The clock starts a quarter second before 86400 s, one day. The key comes 0.6 s later, after
// midnight, and the marquee must still draw at least four frames and take the key.
TEST_F(PrimitivesTest, MarqueeKeepsSteppingAcrossMidnight) {
  FrameRecorder lateDevice(86400.0 - 0.25);
  Console late(lateDevice);
  lateDevice.after(0.6).type("k");
  int centre = 40;
  MARQUEE(late, 5, centre, White, Black, "abcdef");
  EXPECT_GE(lateDevice.frames.size(), 4u);
  EXPECT_EQ(lateDevice.pendingKeys(), 0u);
}

// Y, y and Enter answer Yes; N and n answer No. Escape, digits, spaces, other letters and an
// extended key are ignored. Nothing is echoed, "stale" is always replaced, and the key after the
// answer stays queued.
TEST_F(PrimitivesTest, GetYesNoAcceptsOnlyItsKeysAndEchoesNothing) {
  struct Case { std::string keys; int extendedFirst; const char* answer; const char* next; };
  for (const Case& c : {Case{"Y", 0, "Yes", ""}, Case{"y", 0, "Yes", ""}, Case{"\r", 0, "Yes", ""},
                        Case{"N", 0, "No", ""}, Case{"nY", 0, "No", "Y"},
                        Case{"\x1b" "7 xqny", 72, "No", "y"}}) {
    if (c.extendedFirst) device.extended(c.extendedFirst);
    device.type(c.keys);
    const Cells before = console.cells();
    std::string answer = "stale";
    GETYESNO(console, answer);
    EXPECT_EQ(answer, c.answer) << c.keys;
    EXPECT_EQ(console.cells(), before);
    EXPECT_EQ(console.readKey(), c.next) << "the key after the answer stays waiting";
  }
}

// kind is 0 when no key waits, 1 for an ordinary key with its character code, and 2 for an
// extended key with its scan code. Peeking twice gives the same key, so KEYPEEK never removes it.
TEST_F(PrimitivesTest, KeyPeekReportsWithoutRemovingAndFlushEmpties) {
  int code = -1, kind = -1;
  KEYPEEK(console, code, kind);
  EXPECT_EQ(kind, 0);
  device.type("a").extended(81);
  for (int twice = 0; twice < 2; ++twice) {
    KEYPEEK(console, code, kind);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(code, 'a');
  }
  console.readKey();
  KEYPEEK(console, code, kind);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(code, 81);
  device.type("bc");
  KEYFLUSH(console);
  KEYPEEK(console, code, kind);
  EXPECT_EQ(kind, 0);
}

// Only the exact word "Yes" sounds: lower or upper case does not, and the quiet calls let no time
// pass. The pattern is 3000 for half a tick then 2500 for 0.8 of a tick, played twice.
TEST_F(PrimitivesTest, AlertSoundPlaysTwoTonesTwiceOnlyForYes) {
  for (const char* quiet : {"No", "", "yes", "YES"}) ALERTSOUND(console, quiet);
  EXPECT_TRUE(device.tones().empty());
  EXPECT_EQ(device.now(), 0);
  ALERTSOUND(console, "Yes");
  const double shortTone = 0.5 * kClockTick, longTone = 0.8 * kClockTick;
  EXPECT_EQ(device.tones(), (std::vector<RecordedTone>{{3000, shortTone}, {2500, longTone}, {3000, shortTone}, {2500, longTone}}));
}

TEST_F(PrimitivesTest, WipeScreenBlanksInEightShownPassesFromTheMiddleOut) {
  console.setColours(Yellow, Blue);
  console.moveCursor(1, 1);
  // All cells but the last are filled; the last keeps the default attribute 7, so it still differs
  // from a wiped cell.
  console.print(std::string(kCellCount - 1, 'X'));
  console.moveCursor(12, 30, false);
  const double start = device.now();
  WIPESCREEN(console, 15);

  ASSERT_EQ(device.frames.size(), 8u);
  // Cells fall into eight strips by index modulo 8, and the strips are blanked from the middle
  // out: 4, 3, 5, 2, 6, 1, 7, 0. One frame is shown after each pass.
  const int expectedOrder[8] = {4, 3, 5, 2, 6, 1, 7, 0};
  for (int pass = 0; pass < 8; ++pass) {
    const Cells& frame = device.frames[static_cast<std::size_t>(pass)];
    for (int strip = 0; strip < 8; ++strip) {
      bool wipedSoFar = false;
      for (int earlier = 0; earlier <= pass; ++earlier) wipedSoFar |= expectedOrder[earlier] == strip;
      for (int index = strip; index < kCellCount; index += 8) {
        // A wiped cell is a space in the attribute passed to WIPESCREEN, here 15.
        const bool blank = frame[static_cast<std::size_t>(index)] == makeCell(' ', 15);
        ASSERT_EQ(blank, wipedSoFar) << "pass " << pass << " cell " << index;
      }
    }
  }
  // Eight passes in 0.32 s, 0.04 s each. The colours and the hidden cursor at row 12, column 30
  // come through unchanged.
  EXPECT_NEAR(device.now() - start, 0.32, 0.01);
  expectColoursAndCursor(Yellow, Blue, 12, 30, false);
}

}  // namespace
}  // namespace qel
