// The main screen. The drawing order matters: later steps overwrite earlier
// ones where they meet (the divider junctions, the panel over the box).
#include "screens/MainScreen.h"

#include <array>
#include <string>

#include "settings/SettingsPanel.h"
#include "toolkit/screen/Primitives.h"

namespace qel {

namespace {

// The column of the vertical line between the left-hand panels and the right-hand column; every
// junction below is placed on it.
constexpr int kDividerColumn = 50;

// 176-178 shades and a full block, the gap, and the same in reverse.
const std::string kOrnament = "\xB0\xB1\xB2\xDB\xB2\xB1\xB0" + std::string(21, ' ') + "\xB0\xB1\xB2\xDB\xB2\xB1\xB0";
// Centred inside the ornament's 21-blank gap.
constexpr std::string_view kCredit = "for BBS sysops";

// Three shades on each side of 23 blanks make a 29-cell frame, drawn in blue on black over rows 11
// to 20 from column 51.
const std::string kMenuFrame = "\xB2\xB1\xB0" + std::string(23, ' ') + "\xB0\xB1\xB2";

// Each item takes the next row down from 11 in this order, so item 8 lands on row 18.
constexpr std::array<std::string_view, 8> kCommandItems = {
    " 1| - Start processing|", " 2| - Select files|",    " 3| - Change directory|", " 4| - Change settings|",
    " 5| - List ZIP files|",   " 6| - Utilities Menu|", " 7| - Shell to DOS|",      " 8| - Exit program|",
};

// Each label is 27 characters from column 4, ending at column 30. The values follow from column
// 32, on rows 17 to 20 below the current file row.
constexpr std::array<std::string_view, 4> kProgressLabels = {
    "Insert BBS advertisement : ",
    "Authenticity Verification: ",
    "Include ZIP comment (-z) : ",
    "McAfee's Virus SCANning  : ",
};

// A double line across the box with a T at the divider (203 down, 202 up).
std::string doubleRule(char junction) { return std::string(48, '\xCD') + junction + std::string(29, '\xCD'); }

void printHidden(Console& console, int row, int column, std::string_view text) {
  console.moveCursor(row, column, false);
  console.print(text);
}

}  // namespace

void MAINSCREEN(App& app, const std::string& workDir) {
  Console& console = app.console;
  console.setColours(White, Black);
  console.clearScreen();
  TITLEBAR(console);
  // The credit is printed after the ornament so that it shows over the ornament's blank gap.
  PRINTAT(console, 4, 0, DarkGrey, Black, kOrnament);
  PRINTAT(console, 4, 0, LightGrey, Black, kCredit);
  // The box comes first; the divider, rules and panels drawn later overwrite its inside and its
  // edges.
  DRAWBOX(console, 5, 1, 23, 80, LightBlue, Blue);

  console.setColours(Black, Blue);
  // Only rows 8 to 20; the T pieces on rows 7 and 21 and the junctions on rows 10 and 15 are drawn
  // over this line afterwards.
  for (int row = 8; row <= 20; ++row) printHidden(console, row, kDividerColumn, "\xBA");

  PRINTAT(console, 6, 3, White, Black, " Current Directory: ");
  PRINTAT(console, 6, 24, Yellow, Blue, workDir);

  console.setColours(Black, Blue);
  // The rules start at column 2, so 48 lines put the junction on column 50, the divider.
  printHidden(console, 7, 2, doubleRule('\xCB'));
  printHidden(console, 21, 2, doubleRule('\xCA'));
  printHidden(console, 15, 2, std::string(48, '\xC4') + '\xB6');
  // A single rule from the divider to the right edge, under the two count rows.
  printHidden(console, 10, kDividerColumn, '\xC7' + std::string(29, '\xC4'));

  // Drawn after the frame lines, so the settings panel lies over the box.
  SETTINGSPANEL(app);

  PRINTAT(console, 8, 52, White, Blue, "Total files found = ");
  PRINTAT(console, 9, 52, White, Blue, "Files selected    = ");

  console.setColours(Blue, Black);
  for (int row = 11; row <= 20; ++row) printHidden(console, row, 51, kMenuFrame);

  console.setColours(White, Black);
  const int keyAttr = makeAttribute(LightRed, Black);
  const int textAttr = makeAttribute(White, Black);
  for (std::size_t i = 0; i < kCommandItems.size(); ++i) {
    // A fresh variable for each row, so every item starts at column 54.
    int column = 54;
    TWOTONE(console, 11 + static_cast<int>(i), column, keyAttr, textAttr, kCommandItems[i]);
  }
  int column = 15;
  TWOTONE(console, 16, column, makeAttribute(White, Black), makeAttribute(White, Blue), " Current File |:| ");

  for (std::size_t i = 0; i < kProgressLabels.size(); ++i) {
    PRINTAT(console, 17 + static_cast<int>(i), 4, White, Blue, kProgressLabels[i]);
  }
  PRINTAT(console, 20, 55, White, Black, "Select:  ");
  // " Status: " covers columns 2 to 10; the status text starts at 11, and an outcome at 10
  // overwrites the last blank.
  PRINTAT(console, 22, 2, White, Blue, " Status: ");
}

}  // namespace qel
