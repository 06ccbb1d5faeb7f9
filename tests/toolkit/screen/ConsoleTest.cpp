// The console operations on cell memory, driven through the script device.
#include <gtest/gtest.h>

#include <functional>

#include "support/ScreenProbe.h"
#include "toolkit/screen/Console.h"
#include "toolkit/terminal/ScriptDevice.h"

namespace qel {
namespace {

using testing::rowText;

// The Console writes cells and reads keys and time through the ScriptDevice, which supplies the
// typed keys and a scripted clock.
struct ConsoleTest : ::testing::Test {
  ScriptDevice device;
  Console console{device};
};

// Rows and columns count from 1. Printing five characters from column 78 fills 78 to 80 with ABC,
// wraps DE to columns 1 and 2 of row 4, and leaves the cursor at column 3. substr(77) starts at
// column 78.
TEST_F(ConsoleTest, PrintWrapsAtColumn80AndLeavesCursorAfterText) {
  console.setColours(LightRed, Blue);
  console.moveCursor(3, 78);
  console.print("ABCDE");
  EXPECT_EQ(rowText(console, 3).substr(77), "ABC");
  EXPECT_EQ(rowText(console, 4), "DE");
  // Cells take the colours set before printing.
  EXPECT_EQ(cellAttr(console.cellAt(4, 1)), makeAttribute(LightRed, Blue));
  EXPECT_EQ(console.cursor().row, 4);
  EXPECT_EQ(console.cursor().column, 3);
}

// Each row starts with a letter so untouched rows can be seen. x, y and z land on rows 5, 6 and 7,
// and the newline after z scrolls only rows 5 to 7: x goes, y and z move up, and row 7 is blanked
// in the current colours. Rows 4 and 8 keep D and H.
TEST_F(ConsoleTest, NewLineScrollsOnlyThePrintArea) {
  for (int row = 1; row <= kRows; ++row) {
    console.moveCursor(row, 1);
    console.print(std::string(1, static_cast<char>('A' + row - 1)));
  }
  console.setColours(White, Blue);
  console.setPrintArea(5, 7);
  console.printLine("x");
  console.printLine("y");
  console.printLine("z");  // on the area's last row: the area scrolls up
  EXPECT_EQ(rowText(console, 4), "D");
  EXPECT_EQ(rowText(console, 5), "y");
  EXPECT_EQ(rowText(console, 6), "z");
  EXPECT_EQ(rowText(console, 7), "");
  EXPECT_EQ(cellAttr(console.cellAt(7, 40)), makeAttribute(White, Blue));
  EXPECT_EQ(rowText(console, 8), "H");
  EXPECT_EQ(console.cursor().row, 7);
  EXPECT_EQ(console.cursor().column, 1);
}

// Rows 8 to 20 are blanked in the current colours, row 21 keeps the default light grey on black,
// and the cursor goes to the area's first row.
TEST_F(ConsoleTest, ClearPrintAreaBlanksOnlyItsRows) {
  console.moveCursor(1, 1);
  console.print("top");
  console.setColours(Yellow, Blue);
  console.setPrintArea(8, 20);
  console.clearPrintArea();
  EXPECT_EQ(rowText(console, 1), "top");
  EXPECT_EQ(cellAttr(console.cellAt(20, 80)), makeAttribute(Yellow, Blue));
  EXPECT_EQ(cellAttr(console.cellAt(21, 1)), makeAttribute(LightGrey, Black));
  EXPECT_EQ(console.cursor().row, 8);
}

// From column 5, A and B are echoed, backspace takes back B, and C goes at column 6, so the cursor
// ends at 7. In the second line W, X and Y fill columns 78 to 80 and Z wraps to row 13. Three
// backspaces take back Z, Y and X across the wrap, and Q lands at column 79. With true the cursor
// ends at the start of the next row.
TEST_F(ConsoleTest, ReadLineEchoesAndHonoursBackspace) {
  device.type("AB\bC\r");
  console.moveCursor(10, 5);
  EXPECT_EQ(console.readLine(false), "AC");
  EXPECT_EQ(rowText(console, 10), "    AC");
  EXPECT_EQ(console.cursor().row, 10);
  EXPECT_EQ(console.cursor().column, 7);

  // A line that wrapped onto the next row is taken back across the wrap.
  device.type("WXYZ\b\b\bQ\r");
  console.moveCursor(12, 78);
  EXPECT_EQ(console.readLine(true), "WQ");
  EXPECT_EQ(rowText(console, 12).substr(77), "WQ");
  EXPECT_EQ(rowText(console, 13), "");
  EXPECT_EQ(console.cursor().row, 13);
  EXPECT_EQ(console.cursor().column, 1);
}

// peekKey leaves the key queued. The extended key 72 reads back as a NUL byte followed by 0x48.
// After flushKeys nothing is waiting, so peekKey gives an empty result.
TEST_F(ConsoleTest, KeysPeekFlushAndExtended) {
  device.type("x").extended(72);
  EXPECT_EQ(console.peekKey(), "x");
  EXPECT_EQ(console.peekKey(), "x");
  EXPECT_EQ(console.readKey(), "x");
  EXPECT_EQ(console.readKey(), std::string("\0\x48", 2));
  EXPECT_EQ(console.readKey(), "");
  device.type("abc");
  console.flushKeys();
  EXPECT_FALSE(console.peekKey());
}

// The key arrives at 0.5 s, so pause(2) returns true then and leaves the key queued. pause(1) with
// no key runs its full second and returns false, so the clock stands at 1.5 s.
TEST_F(ConsoleTest, PauseEndsOnKeyAndLeavesItWaiting) {
  device.after(0.5).type("k");
  EXPECT_TRUE(console.pause(2));
  EXPECT_NEAR(device.now(), 0.5, 0.02);
  EXPECT_EQ(console.readKey(), "k");
  EXPECT_FALSE(console.pause(1));
  EXPECT_NEAR(device.now(), 1.5, 0.02);
}

// 0.4 of a tick leaves the clock unchanged. One more whole tick brings the time to 1.4 ticks,
// which the clock reports as exactly one tick later.
TEST_F(ConsoleTest, ClockAdvancesInWholeTicks) {
  const double first = console.clock();
  device.sleep(kClockTick * 0.4);
  EXPECT_EQ(console.clock(), first);
  device.sleep(kClockTick);
  EXPECT_NEAR(console.clock() - first, kClockTick, 1e-9);
}

// Once the script has no key left to give, the ScriptDevice throws ScriptExhausted.
TEST_F(ConsoleTest, WaitingForAKeyTheScriptLacksEndsTheRun) {
  EXPECT_THROW({ for (;;) console.readKey(); }, ScriptExhausted);
}

TEST_F(ConsoleTest, CtrlCEndsTheRunFromEveryWayOfReadingKeys) {
  // Ctrl-Break ended a DOS program at any prompt; Ctrl-C is its key here.
  const std::function<void()> reads[] = {
      [&] { console.readKey(); },
      [&] { console.peekKey(); },
      [&] { console.flushKeys(); },
      [&] { console.pause(3); },
  };
  // The Ctrl-C sits behind an ordinary key, yet every way of reading ends with OperatorBreak. The
  // flushKeys call clears what is left before the next case.
  for (const auto& read : reads) {
    device.type("a\x03");
    EXPECT_THROW(read(), OperatorBreak);
    console.flushKeys();
  }
}

}  // namespace
}  // namespace qel
