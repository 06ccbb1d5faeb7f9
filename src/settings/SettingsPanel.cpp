// The current-settings panel: a header, then one label and value per row.
#include "settings/SettingsPanel.h"

#include <string>
#include <vector>

#include "toolkit/screen/Primitives.h"

namespace qel {

namespace {

constexpr char kMainBullet = '\xFE';  // small filled square, column 7
constexpr char kSubBullet = '\xF9';   // small centred dot, scan options at column 9

// column is where the bullet goes. The label follows it, and the value is printed at the cursor
// after the label.
struct PanelRow {
  int row;
  int column;
  char bullet;
  const char* label;
  std::string value;
};

const char* yesOrNo(bool yes) { return yes ? "Yes" : "No"; }

std::vector<PanelRow> pageOne(const Settings& s) {
  const bool scan = isYes(s.useScan);
  // The scan options mean nothing while the scan is off.
  const auto scanOption = [scan](bool yes) { return std::string(scan ? yesOrNo(yes) : "N/A"); };
  return {
      {10, 7, kMainBullet, " Use McAfee's virus SCAN =  ", yesOrNo(scan)},
      {11, 9, kSubBullet, " Memory Checking       =  ", scanOption(!isYes(s.noMemCheck))},
      {12, 9, kSubBullet, " Scan all data files   =  ", scanOption(isYes(s.scanAll))},
      {13, 9, kSubBullet, " Generate Virus Report =  ", scanOption(!isYes(s.noReport))},
      {14, 7, kMainBullet, " Add ZIP comment file    =  ", isYes(s.addComment) ? s.commentFile : "None"},
  };
}

std::vector<PanelRow> pageTwo(const Settings& s) {
  return {
      {10, 7, kMainBullet, " Keep old ZIP file date  =  ", s.keepDate},
      {11, 7, kMainBullet, " Sound effects enabled   =  ", s.sound},
      {12, 7, kMainBullet, " 1 second delay enabled  =  ", s.delay},
      {13, 7, kMainBullet, " BBS ad file to insert   =  ", isYes(s.insertAd) ? s.adFile : "None"},
  };
}

}  // namespace

void SETTINGSPANEL(App& app) {
  Console& console = app.console;
  PRINTAT(console, 8, 3, White, Black, " Current Settings : ");
  PRINTAT(console, 8, 30, LightGrey, Blue, "[SPACE = Next page]");
  // Any page number other than 1 selects page two.
  const auto rows = app.SettingsPage == 1 ? pageOne(app.settings) : pageTwo(app.settings);
  for (const PanelRow& row : rows) {
    PRINTAT(console, row.row, row.column, White, Blue, std::string(1, row.bullet) + row.label);
    console.setColours(LightRed, Blue);
    console.printLine(row.value);
  }
}

}  // namespace qel
