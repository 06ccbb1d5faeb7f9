// The two pages of the current-settings panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/SettingsPanel.h"
#include "support/AppOnDrives.h"

namespace qel {
namespace {

using testing::showsAt;

// Every field but the four scan fields is fixed, so the cases differ only in those. Comment and ad
// are on with names, so row 14 and page two show the names.
Settings makeSettings(const char* useScan, const char* noMemCheck, const char* scanAll, const char* noReport) {
  Settings s;
  s.addComment = "Yes";
  s.commentFile = "COMMENT.TXT";
  s.useScan = useScan;
  s.noMemCheck = noMemCheck;
  s.scanAll = scanAll;
  s.noReport = noReport;
  s.sound = "No";
  s.insertAd = "Yes";
  s.adFile = "BBSAD.TXT";
  s.keepDate = "Yes";
  s.delay = "No";
  return s;
}

class SettingsPanelTest : public testing::AppOnDrives {
 protected:
  // Draws the panel over a blank frame as the main screen leaves it.
  void drawPage(int page) {
    // Light blue on blue followed by a clear leaves every cell at 0x19, so any cell the panel does
    // not draw still reads as box blue.
    console.setColours(LightBlue, Blue);
    console.clearScreen();
    app.SettingsPage = page;
    SETTINGSPANEL(app);
  }
  // Labels are white on blue and values light red on blue at column 36. The cell right after a
  // value must still be box blue, so a value drawn too long would fail the check.
  void expectRow(int row, int column, const std::string& label, const std::string& value) {
    EXPECT_TRUE(showsAt(console.cells(), row, column, label, 0x1F)) << row;
    EXPECT_TRUE(showsAt(console.cells(), row, 36, value, 0x1C)) << row;
    EXPECT_TRUE(showsAt(console.cells(), row, 36 + static_cast<int>(value.size()), " ", 0x19)) << row;
  }
};

TEST_F(SettingsPanelTest, PageOneShowsTheScanOptionsOnlyWhileTheScanIsOn) {
  struct Case {
    Settings settings;
    std::vector<std::string> values;  // rows 10-13
  };
  // A useScan other than Yes, empty included, shows No and hides the three sub-options as N/A.
  // With the scan on, the memory and report rows show the opposite of noMemCheck and noReport,
  // while scan all is shown as held.
  const std::vector<Case> cases = {
      {makeSettings("No", "No", "Yes", "No"), {"No", "N/A", "N/A", "N/A"}},
      {makeSettings("", "Yes", "Yes", "Yes"), {"No", "N/A", "N/A", "N/A"}},
      {makeSettings("Yes", "No", "No", "No"), {"Yes", "Yes", "No", "Yes"}},
      {makeSettings("Yes", "Yes", "Yes", "Yes"), {"Yes", "No", "Yes", "No"}},
  };
  for (const Case& c : cases) {
    app.settings = c.settings;
    drawPage(1);
    expectRow(10, 7, "\xFE Use McAfee's virus SCAN =  ", c.values[0]);
    expectRow(11, 9, "\xF9 Memory Checking       =  ", c.values[1]);
    expectRow(12, 9, "\xF9 Scan all data files   =  ", c.values[2]);
    expectRow(13, 9, "\xF9 Generate Virus Report =  ", c.values[3]);
    expectRow(14, 7, "\xFE Add ZIP comment file    =  ", "COMMENT.TXT");
  }
  EXPECT_TRUE(showsAt(console.cells(), 8, 3, " Current Settings : ", 0x0F));
  EXPECT_TRUE(showsAt(console.cells(), 8, 30, "[SPACE = Next page]", 0x17));
}

TEST_F(SettingsPanelTest, PageTwoShowsValuesAsHeldAndNoRowFourteen) {
  app.settings = makeSettings("Yes", "No", "No", "No");
  drawPage(2);
  expectRow(10, 7, "\xFE Keep old ZIP file date  =  ", "Yes");
  expectRow(11, 7, "\xFE Sound effects enabled   =  ", "No");
  expectRow(12, 7, "\xFE 1 second delay enabled  =  ", "No");
  expectRow(13, 7, "\xFE BBS ad file to insert   =  ", "BBSAD.TXT");
  // Page two draws nothing on row 14, which keeps the blank box colour of the cleared frame.
  EXPECT_TRUE(showsAt(console.cells(), 14, 1, std::string(80, ' '), 0x19));
  EXPECT_TRUE(showsAt(console.cells(), 8, 30, "[SPACE = Next page]", 0x17));
}

TEST_F(SettingsPanelTest, FilesSwitchedOffShowNone) {
  app.settings = makeSettings("No", "No", "No", "No");
  app.settings.addComment = "No";  // the file name stays, as after a missing file at start-up
  app.settings.insertAd = "No";
  drawPage(1);
  // With addComment at No the panel shows None, although commentFile still holds COMMENT.TXT.
  expectRow(14, 7, "\xFE Add ZIP comment file    =  ", "None");
  drawPage(2);
  expectRow(13, 7, "\xFE BBS ad file to insert   =  ", "None");
}

}  // namespace
}  // namespace qel
