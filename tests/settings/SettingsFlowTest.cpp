// Start-up settings: QEL.CFG read, refused and forced through the dialogue;
// the dialogue's screens and the file it writes; the setting-file check.
#include <gtest/gtest.h>

#include "support/ProgramFixture.h"
#include "settings/CheckSettingFiles.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigMenu.h"
#include "settings/LoadSettings.h"

namespace qel {
namespace {

const std::string kExample = "\"3.0\",\"No\",\"\",\"No\",\"\",\"\",\"\",\"Yes\",\"No\",\"\",\"Yes\",\"No\"\r\n";
// The answers that give the example: comment No, ad No, keep date Yes,
// scan No, sound Yes, delay No; then confirm.
const std::string kExampleAnswers = "NNYNYN\r";

struct SettingsFlow : testing::ProgramFixture {};

TEST_F(SettingsFlow, FirstStartWithEnterEverywhere) {
  // Keys typed after the flush: missing-file key; [1] and its name; [2] and its name; [3]; [4] (a) (b) (c);
  // [5]; [6]; confirm; the closing prompt.
  device.after(1).type(" ").type("\r\r\r\r\r\r\r\r\r\r").after(1).type("\r").type("\r").type(" ");
  LOADSETTINGS(app);

  const Cells* missing = frameShowing(2, "Unable to locate QEL.CFG");
  ASSERT_TRUE(missing);
  EXPECT_EQ(testing::cellText(*missing, 2), std::string("    * * *  Unable to locate QEL.CFG configuration file  * * *") + std::string(19, ' '));
  EXPECT_EQ(testing::cellText(*missing, 4, 1, 51), "             Please configure QEL before proceeding");
  EXPECT_EQ(testing::cellText(*missing, 7, 1, 39), std::string(22, ' ') + "\xAF Press Any Key \xAE");
  EXPECT_EQ(cellAttr((*missing)[cellIndex(7, 23)]), 0x8C);
  EXPECT_EQ(cellAttr((*missing)[cellIndex(7, 24)]), 0x0F);

  // Sixteen lines of questions scrolled the band; the rest stayed.
  const Cells* questions = frameShowing(20, "[6] Keep 1 second delay");
  ASSERT_TRUE(questions);
  EXPECT_EQ(testing::cellText(*questions, 5, 28, 48), " Configurations Menu ");
  EXPECT_EQ(testing::cellText(*questions, 7), std::string(80, '\xC4'));
  EXPECT_EQ(testing::cellText(*questions, 21), std::string(80, '\xC4'));
  EXPECT_EQ(testing::cellText(*questions, 8, 1, 66), "  [2] Insert a BBS ad file to .ZIPs.....................(Y/n)? Yes");
  EXPECT_EQ(testing::cellText(*questions, 9, 1, 47), "      Enter the BBS ad FILENAME.EXT > Cancelled");
  EXPECT_EQ(cellAttr((*questions)[cellIndex(9, 39)]), 0x0C);
  EXPECT_EQ(cellAttr((*questions)[cellIndex(8, 3)]), 0x0E);
  EXPECT_EQ(testing::cellText(*questions, 16, 1, 56), "      (c) Generate Report on virus after SCAN (Y/n)? Yes");
  EXPECT_EQ(testing::cellText(*questions, 23, 20, 56), "Type <Enter> for default 'Yes' answer");

  EXPECT_EQ(row(8, 4, 54), "[1] Add comment text file to .ZIPs............. No ");
  EXPECT_EQ(row(9, 4, 54), "[2] Insert BBS advertisement file.............. No ");
  EXPECT_EQ(row(12, 7, 55), "(a) Allow Memory Checking................... Yes ");
  EXPECT_EQ(row(20, 50, 77), "* Configuration file saved *");
  EXPECT_EQ(row(20, 4, 12), "         ");  // no save question without a file

  EXPECT_EQ(app.ConfigStatus, "Done");
  EXPECT_EQ(fileBytes(configFile()),
            "\"3.0\",\"No\",\"\",\"Yes\",\"No\",\"Yes\",\"No\",\"Yes\",\"No\",\"\",\"Yes\",\"Yes\"\r\n");
  EXPECT_EQ(app.settings.noMemCheck, "No");
  EXPECT_EQ(app.settings.noReport, "No");
  EXPECT_EQ(app.configCopies.sound, "");  // emptied after a confirmed dialogue
}

TEST_F(SettingsFlow, UnusableFilesAreDeletedAndForceTheDialogue) {
  const std::string cases[] = {
      "\"3.00\",\"No\",\"\",\"No\",\"\",\"\",\"\",\"Yes\",\"No\",\"\",\"Yes\",\"No\"\r\n",
      "\"2.0\",\"No\",\"\",\"No\",\"\",\"\",\"\",\"Yes\",\"No\",\"\",\"Yes\",\"No\"\r\n",
      "",
      "\"3.0\",\"Yes\",\"C.TXT\"\r\n",
  };
  for (const std::string& content : cases) {
    file("c/QEL/QEL.CFG", content);
    device.frames.clear();
    device.after(1).type(" ").type(kExampleAnswers).type(" ");  // no save question: the file is gone
    LOADSETTINGS(app);
    EXPECT_TRUE(frameShowing(2, "Unable to locate QEL.CFG")) << content;
    EXPECT_EQ(fileBytes(configFile()), kExample) << content;
    EXPECT_EQ(device.pendingKeys(), 0u);
  }
}

TEST_F(SettingsFlow, UsableFilesAreRead) {
  const std::pair<std::string, std::string> cases[] = {
      {kExample, "No"},
      {"3.0,Yes,C.TXT,No,,,,No,Yes,AD.TXT,No,Yes\r\n", "Yes"},
  };
  for (const auto& [content, insertAd] : cases) {
    file("c/QEL/QEL.CFG", content);
    LOADSETTINGS(app);
    EXPECT_EQ(app.settings.insertAd, insertAd) << content;
    EXPECT_EQ(fileBytes(configFile()), content);
  }
  EXPECT_EQ(app.settings.adFile, "AD.TXT");
  EXPECT_EQ(app.settings.sound, "No");
  EXPECT_EQ(device.frames.size(), 0u);  // nothing shown
}

TEST_F(SettingsFlow, FirstStartThatCannotSaveEndsWithSettingsForTheRun) {
  app.ConfigPath = "C:\\GONE\\QEL.CFG";
  device.after(1).type(" ").type(kExampleAnswers).type(" ");
  LOADSETTINGS(app);
  EXPECT_EQ(app.ConfigStatus, "Done");
  EXPECT_EQ(app.settings.keepDate, "Yes");
  EXPECT_EQ(row(20, 50, 76), "* Could NOT save QEL.CFG! *");
  EXPECT_FALSE(std::filesystem::exists(c / "GONE"));
  EXPECT_EQ(device.pendingKeys(), 0u);
}

TEST_F(SettingsFlow, NamesAreTrimmedAndUpperCasedAndTheBandKeepsItsFrame) {
  // [1] with a name typed sloppily (one typo taken back), [2] with a name
  // holding a refused double quote, [3] N, [4] Y (a) Y (b) N (c) Y, [5] N, [6] N.
  device.type("Y  comment.tx\bxt  \r").type("Ybbs\"ad.txt\r").type("N").type("YYNY").type("NN\r").type(" ");
  CONFIGMENU(app, app.ConfigPath);
  EXPECT_EQ(app.settings.commentFile, "COMMENT.TXT");
  EXPECT_EQ(app.settings.adFile, "BBSAD.TXT");
  EXPECT_EQ(row(8, 4, 62), "[1] File to add as ZIP comment................. COMMENT.TXT");
  EXPECT_EQ(row(9, 4, 60), "[2] File to insert as BBS advertisement........ BBSAD.TXT");
  EXPECT_EQ(row(12, 52, 55), "Yes ");
  EXPECT_EQ(row(13, 52, 55), "No  ");
  EXPECT_EQ(row(14, 52, 55), "Yes ");
  EXPECT_EQ(attr(8, 4), 0x1F);
  EXPECT_EQ(attr(8, 52), 0x1C);
  EXPECT_EQ(fileBytes(configFile()),
            "\"3.0\",\"Yes\",\"COMMENT.TXT\",\"Yes\",\"No\",\"No\",\"No\",\"No\",\"Yes\",\"BBSAD.TXT\",\"No\",\"No\"\r\n");

  // A name longer than the screens have room for stops being taken.
  device.type("Ylong-comment-name.txt\r").type("NNNNN").type("\rN ");
  CONFIGMENU(app, app.ConfigPath);
  EXPECT_EQ(app.settings.commentFile, "LONG-COMMENT-N");
  EXPECT_EQ(row(8, 52, 80), "LONG-COMMENT-N" + std::string(14, ' ') + "\xDB");
}

TEST_F(SettingsFlow, SummaryRejectedThenSaveDeclinedThenSaveAccepted) {
  file("c/QEL/QEL.CFG", kExample);
  app.settings = *settingsFromItems(configItems(kExample));

  device.type("YBBS.TXT\r").type("YAD.TXT\r").type("NNNN").type("N");  // [1] and [2] named, then reject
  CONFIGMENU(app, app.ConfigPath);
  EXPECT_EQ(app.ConfigStatus, "Not Done");
  EXPECT_EQ(app.settings.addComment, "No");
  EXPECT_EQ(app.configCopies.commentFile, "BBS.TXT");  // kept for the next dialogue
  EXPECT_EQ(app.configCopies.adFile, "AD.TXT");

  // "No" to [1] keeps the name typed before, "No" to [2] drops it; "No" to
  // saving keeps the file.
  device.type("NNNNNN\r").type("N").type(" ");
  CONFIGMENU(app, app.ConfigPath);
  EXPECT_EQ(app.ConfigStatus, "Done");
  EXPECT_EQ(app.settings.commentFile, "BBS.TXT");
  EXPECT_EQ(app.settings.adFile, "");
  EXPECT_EQ(app.settings.keepDate, "No");
  EXPECT_EQ(row(20, 4, 43), "Save settings to disk........ (Y/n)? No ");
  EXPECT_EQ(row(20, 50, 77), std::string(28, ' '));
  EXPECT_EQ(fileBytes(configFile()), kExample);

  // "Yes" to saving replaces the file.
  device.type("NNNNNY\r").type("Y").type(" ");
  CONFIGMENU(app, app.ConfigPath);
  EXPECT_EQ(row(20, 4, 43), "Save settings to disk........ (Y/n)? Yes");
  EXPECT_EQ(attr(20, 41), 0x1C);
  EXPECT_EQ(row(20, 50, 77), "* Configuration file saved *");
  EXPECT_EQ(attr(20, 50), 0x1F);
  EXPECT_EQ(fileBytes(configFile()),
            "\"3.0\",\"No\",\"\",\"No\",\"\",\"\",\"\",\"No\",\"No\",\"\",\"No\",\"Yes\"\r\n");
  EXPECT_EQ(device.pendingKeys(), 0u);
}

TEST_F(SettingsFlow, MissingCommentAndAdFilesShareOneScreen) {
  app.settings = Settings{"Yes", "C.TXT", "No", "", "", "", "No", "Yes", "AD.TXT", "No", "No"};
  device.type(" ");
  CHECKSETTINGFILES(app);
  EXPECT_EQ(row(1), std::string(79, '\xFE') + " ");
  EXPECT_EQ(row(3, 1, 44), "Caution - Unable to locate ZIP comment file!");
  EXPECT_EQ(row(5, 1, 25), "          => C:\\QEL\\C.TXT");
  EXPECT_EQ(attr(5, 14), 0x07);
  EXPECT_EQ(row(11), std::string(79, '\xFE') + " ");
  EXPECT_EQ(row(13, 1, 39), "Caution - Unable to locate BBS ad file!");
  EXPECT_EQ(row(15, 1, 26), "          => C:\\QEL\\AD.TXT");
  EXPECT_EQ(row(17, 1, 59), "          No ad file will be inserted to ZIPs this session.");
  EXPECT_EQ(row(19, 1, 62), "        * Please copy the appropriate file to this directory *");
  EXPECT_EQ(row(21), std::string(79, '\xFE') + " ");
  EXPECT_EQ(row(24, 1, 39), std::string(22, ' ') + "\xAF Press Any Key \xAE");
  EXPECT_EQ(row(14), std::string(80, ' '));
  EXPECT_EQ(device.beeps(), 4);
  EXPECT_EQ(app.settings.addComment, "No");
  EXPECT_EQ(app.settings.insertAd, "No");
  EXPECT_EQ(app.AdFilePath, "");
  EXPECT_EQ(device.pendingKeys(), 0u);
}

TEST_F(SettingsFlow, OnlyTheAdFileMissingOrNothingMissing) {
  file("c/QEL/C.TXT");
  app.settings = Settings{"Yes", "C.TXT", "No", "", "", "", "No", "Yes", "AD.TXT", "No", "No"};
  device.type(" ");
  CHECKSETTINGFILES(app);
  EXPECT_EQ(row(1), std::string(79, '\xFE') + " ");
  EXPECT_EQ(row(3, 1, 39), "Caution - Unable to locate BBS ad file!");
  EXPECT_EQ(row(14, 1, 39), std::string(22, ' ') + "\xAF Press Any Key \xAE");
  EXPECT_EQ(app.settings.addComment, "Yes");

  file("c/QEL/AD.TXT");
  app.settings.insertAd = "Yes";
  const int beeps = device.beeps();
  CHECKSETTINGFILES(app);  // no key scripted: nothing may wait for one
  EXPECT_EQ(app.AdFilePath, "C:\\QEL\\AD.TXT");
  EXPECT_EQ(device.beeps(), beeps);
}

}  // namespace
}  // namespace qel
