// Positioned and framed drawing through the console cursor: PRINTAT,
// DRAWBOX, TITLEBAR and DIVIDER.
#include <string>

#include "toolkit/screen/Primitives.h"

namespace qel {

namespace {
constexpr char kFullBlock = '\xDB';
constexpr char kUpperHalf = '\xDF';
constexpr char kLowerHalf = '\xDC';
constexpr char kSmallSquare = '\xFE';
}  // namespace

void PRINTAT(Console& console, int row, int column, int fg, int bg, std::string_view text) {
  console.setColours(fg, bg);
  // Column 0 centres the text: ten characters give 40 - 5 = 35, and eleven give 40 - 5 = 35 as
  // well. Text longer than the screen gives a negative column, which moveCursor clamps to 1.
  if (column == 0) column = kColumns / 2 - static_cast<int>(text.size()) / 2;
  console.moveCursor(row, column);
  console.print(text);
}

void DRAWBOX(Console& console, int top, int left, int bottom, int right, int fg, int bg) {
  // The fill width between the two corner characters: left 1 and right 80 give 78, so each edge
  // row spans all 80 columns.
  const auto inner = static_cast<std::size_t>(right - left - 1);
  console.setColours(fg, bg);
  console.moveCursor(top, left);
  console.print(kFullBlock + std::string(inner, kUpperHalf) + kFullBlock);
  const std::string side = kFullBlock + std::string(inner, ' ') + kFullBlock;
  for (int row = top + 1; row <= bottom - 1; ++row) {
    // The side rows hide the cursor. The two-argument moveCursor for the bottom edge leaves
    // visibility as the loop set it.
    console.moveCursor(row, left, false);
    console.print(side);
  }
  console.moveCursor(bottom, left);
  console.print(kFullBlock + std::string(inner, kLowerHalf) + kFullBlock);
}

void TITLEBAR(Console& console) {
  DRAWBOX(console, 1, 1, 3, 80, LightBlue, Blue);
  // The leading four characters take columns 3-6, so the banner lands in columns 7-74 and the
  // trailing four in 75-78.
  console.moveCursor(2, 3, false);
  console.setColours(Red, Black);
  console.print("\xB0\xB1\xB2\xDB");
  console.setColours(White, Red);
  console.print(kBannerText);
  console.setColours(Red, Black);
  console.print("\xDB\xB2\xB1\xB0");
  console.moveCursor(6, 1, true);
}

void DIVIDER(Console& console) {
  console.setColours(LightBlue, Black);
  // From column 1 the squares fill columns 1-79. printLine then moves to column 1 of the next row,
  // scrolling instead when the cursor is on the print area's bottom row.
  console.printLine(std::string(79, kSmallSquare));
}

}  // namespace qel
