// The main screen, cell for cell.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "screens/MainScreen.h"
#include "support/AppOnDrives.h"

namespace qel {
namespace {

using testing::showsAt;

// A run of text starting at a 1-based row and column, with one attribute shared by every cell of
// it.
struct ScreenRun {
  int row;
  int column;
  std::string text;
  int attr;
};

// In the PC text attribute byte the background is the high nibble: 0x19 is light blue on blue.
constexpr int kBoxBlue = 0x19;
constexpr int kRule = 0x10;  // black on blue

// Every run the finished screen holds below the banner, for a scan that is
// off and no comment file.
std::vector<ScreenRun> expectedRuns(const std::string& workDir) {
  const std::string shades = "\xB0\xB1\xB2\xDB\xB2\xB1\xB0";
  std::vector<ScreenRun> runs = {
      {4, 23, shades + "   ", 0x08},
      {4, 33, "for BBS sysops", 0x07},
      {4, 47, "    " + shades, 0x08},
      {5, 1, "\xDB" + std::string(78, '\xDF') + "\xDB", kBoxBlue},
      {23, 1, "\xDB" + std::string(78, '\xDC') + "\xDB", kBoxBlue},
      {6, 3, " Current Directory: ", 0x0F},
      {6, 24, workDir, 0x1E},
      {7, 2, std::string(48, '\xCD') + "\xCB" + std::string(29, '\xCD'), kRule},
      {21, 2, std::string(48, '\xCD') + "\xCA" + std::string(29, '\xCD'), kRule},
      {15, 2, std::string(48, '\xC4') + "\xB6", kRule},
      {10, 50, "\xC7" + std::string(29, '\xC4'), kRule},
      {8, 3, " Current Settings : ", 0x0F},
      {8, 30, "[SPACE = Next page]", 0x17},
      {10, 7, "\xFE Use McAfee's virus SCAN =  ", 0x1F},
      {10, 36, "No", 0x1C},
      {11, 9, "\xF9 Memory Checking       =  ", 0x1F},
      {11, 36, "N/A", 0x1C},
      {12, 9, "\xF9 Scan all data files   =  ", 0x1F},
      {12, 36, "N/A", 0x1C},
      {13, 9, "\xF9 Generate Virus Report =  ", 0x1F},
      {13, 36, "N/A", 0x1C},
      {14, 7, "\xFE Add ZIP comment file    =  ", 0x1F},
      {14, 36, "None", 0x1C},
      {8, 52, "Total files found = ", 0x1F},
      {9, 52, "Files selected    = ", 0x1F},
      {16, 15, " Current File ", 0x0F},
      {16, 29, ":", 0x1F},
      {16, 30, " ", 0x0F},
      {17, 4, "Insert BBS advertisement : ", 0x1F},
      {18, 4, "Authenticity Verification: ", 0x1F},
      {19, 4, "Include ZIP comment (-z) : ", 0x1F},
      {20, 4, "McAfee's Virus SCANning  : ", 0x1F},
      {22, 2, " Status: ", 0x1F},
  };
  // The box sides run at columns 1 and 80 on rows 6 to 22, between the edges drawn at rows 5 and
  // 23.
  for (int row = 6; row <= 22; ++row) {
    runs.push_back({row, 1, "\xDB", kBoxBlue});
    runs.push_back({row, 80, "\xDB", kBoxBlue});
  }
  // The divider at column 50 skips rows 10 and 15, where the horizontal rules put their junction
  // cell into that column.
  for (int row = 8; row <= 20; ++row) {
    if (row != 10 && row != 15) runs.push_back({row, 50, "\xBA", kRule});
  }
  // The menu frame in blue on black, the items over it.
  const std::vector<std::pair<std::string, std::string>> items = {
      {" 1", " - Start processing"}, {" 2", " - Select files"}, {" 3", " - Change directory"},
      {" 4", " - Change settings"},  {" 5", " - List ZIP files"}, {" 6", " - Utilities Menu"},
      {" 7", " - Shell to DOS"},     {" 8", " - Exit program"},
  };
  // Rows 11 to 18 hold the eight items, row 19 only the menu frame, and row 20 the Select prompt.
  // The frame takes columns 51 to 53 and 77 to 79.
  for (int row = 11; row <= 20; ++row) {
    runs.push_back({row, 51, "\xB2\xB1\xB0", 0x01});
    runs.push_back({row, 77, "\xB0\xB1\xB2", 0x01});
    int column = 54;
    if (row <= 18) {
      // Row 11 takes item 0, so row 18 takes the eighth and last item.
      const auto& [key, text] = items[static_cast<std::size_t>(row - 11)];
      runs.push_back({row, 54, key, 0x0C});
      runs.push_back({row, 56, text, 0x0F});
      column = 56 + static_cast<int>(text.size());
    } else if (row == 20) {
      runs.push_back({row, 54, " ", 0x01});
      runs.push_back({row, 55, "Select:  ", 0x0F});
      column = 64;
    }
    // The fill ends the content at column 76. For example, " - Start processing" is 19 cells, so
    // column is 75 and two spaces cover 75 and 76; on row 19 column stays 54 and 23 spaces follow.
    runs.push_back({row, column, std::string(static_cast<std::size_t>(77 - column), ' '), 0x01});
  }
  return runs;
}

class MainScreenTest : public testing::AppOnDrives {
 protected:
  MainScreenTest() {
    // Scan off gives N/A for the three scan sub-options, and comment off gives None, as
    // expectedRuns lists.
    app.settings.useScan = "No";
    app.settings.addComment = "No";
  }
};

TEST_F(MainScreenTest, DrawsEveryCellBelowTheBanner) {
  MAINSCREEN(app, "C:\\");
  const Cells& cells = console.cells();
  // Cell indices of every expected run are collected, so the second pass can check each cell no
  // run claims.
  std::set<int> covered;
  for (const ScreenRun& run : expectedRuns("C:\\")) {
    EXPECT_TRUE(showsAt(cells, run.row, run.column, run.text, run.attr)) << "run at " << run.row << "," << run.column;
    for (std::size_t i = 0; i < run.text.size(); ++i) covered.insert(cellIndex(run.row, run.column) + static_cast<int>(i));
  }
  // Everything else: box blue inside the box, white on black outside it.
  for (int row = 4; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (covered.count(cellIndex(row, column)) != 0) continue;
      // Rows 5 to 23 are the box rows, matching the top and bottom edges.
      const int attr = row >= 5 && row <= 23 ? kBoxBlue : 0x0F;
      EXPECT_TRUE(showsAt(cells, row, column, " ", attr));
    }
  }
  // Above row 4 only this banner run is checked.
  EXPECT_TRUE(showsAt(cells, 2, 7, " Q.E.L. - ", 0x4F));

  // The Status run covers columns 2 to 10 of row 22 (nine cells from column 2), so the cursor is
  // left just after it at column 11.
  EXPECT_EQ(console.cursor().row, 22);
  EXPECT_EQ(console.cursor().column, 11);
  EXPECT_FALSE(console.cursor().visible);
  EXPECT_EQ(console.foreground(), White);
  EXPECT_EQ(console.background(), Blue);
}

TEST_F(MainScreenTest, StartsFromAClearedScreenAndShowsThePanelPageInForce) {
  // Yellow on red and 2000 '#' cells cover the whole 80 by 25 screen first, so any cell the screen
  // failed to clear or recolour would show.
  console.setColours(Yellow, Red);
  console.moveCursor(1, 1);
  console.print(std::string(2000, '#'));
  // Page 2 puts the keep-date entry on row 10 in place of page 1's scan entry.
  app.SettingsPage = 2;
  app.settings.keepDate = "Yes";
  MAINSCREEN(app, "D:\\BBS\\FILES");

  EXPECT_TRUE(showsAt(console.cells(), 6, 24, "D:\\BBS\\FILES", 0x1E));
  EXPECT_TRUE(showsAt(console.cells(), 10, 7, "\xFE Keep old ZIP file date  =  ", 0x1F));
  EXPECT_TRUE(showsAt(console.cells(), 10, 36, "Yes", 0x1C));
  // Rows 24 and 25, below the box, come back blank in white on black.
  EXPECT_TRUE(showsAt(console.cells(), 25, 1, std::string(80, ' '), 0x0F));
  EXPECT_TRUE(showsAt(console.cells(), 24, 1, std::string(80, ' '), 0x0F));
}

}  // namespace
}  // namespace qel
