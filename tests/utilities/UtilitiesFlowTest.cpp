// The Utilities menu's passes on the recording shell: which command lines
// run for the operator's keys, and what the deletion does with a refusal, a
// failure and a key typed too early.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "UtilitiesFixture.h"

namespace qel {
namespace {

using testing::cellText;

struct UtilitiesFlow : testing::UtilitiesFixture {
  const std::string kListing = "PKZIP -vb C:\\FILES\\GAME.ZIP > QELZIP.LIS";
  std::string deletion(const std::string& word) const { return "PKZIP -d C:\\FILES\\GAME.ZIP " + word + " > NUL"; }
};

TEST_F(UtilitiesFlow, EscapeAtOnceRunsNothingAndWipes) {
  later("\x1b");
  runMenu();
  EXPECT_TRUE(shell.calls().empty());
  for (int at = 0; at < kCellCount; ++at) ASSERT_EQ(console.cells()[static_cast<std::size_t>(at)], makeCell(' ', 0x0F));
  EXPECT_EQ(device.pendingKeys(), 0u);
}

TEST_F(UtilitiesFlow, KeysGiveTheseCommandLines) {
  // Keys in order; an extended key as its negative scan code.
  constexpr int D = -kDown, E = -kEnd, Esc = 27, Enter = 13, Sp = 32;
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Enter, then Escape without tags: only the listing", {Enter, Esc, Esc}, {kListing}},
      {"members 2 and 5 of 7 tagged, Yes: two deletions in list order",
       {Enter, D, Sp, D, D, D, Sp, Esc, 'Y', Esc},
       {kListing, deletion("DOCS/MANUAL.DOC"), deletion("SRC/MAIN.C")}},
      {"N at the confirmation: no deletion", {Enter, Sp, Esc, 'N', Esc}, {kListing}},
      {"Enter at the confirmation is Yes", {Enter, Sp, Esc, Enter, Esc}, {kListing, deletion("README.TXT")}},
      {"a tag taken back: nothing to delete", {Enter, Sp, Sp, Esc, Esc}, {kListing}},
      {"odd names go as one exact word each",
       {Enter, D, D, Sp, D, Sp, D, D, Sp, Esc, 'y', Esc},
       {kListing, deletion("\"a b.txt\""), deletion("-x.txt"), deletion("\"\"\"q\"\".txt\"")}},
      {"the second archive", {D, Enter, Esc, Esc}, {"PKZIP -vb C:\\FILES\\OTHER.ZIP > QELZIP.LIS"}},
      {"Enter on a member views it and the list goes on; tags stay",
       {Enter, Sp, Enter, E, Enter, Esc, 'Y', Esc},
       {kListing, "PKUNZIP -cm C:\\FILES\\GAME.ZIP README.TXT", "PKUNZIP -cm C:\\FILES\\GAME.ZIP LAST.TXT",
        deletion("README.TXT")}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    for (int key : test.keys) {
      if (key < 0) {
        laterExtended(-key);
      } else {
        later(std::string(1, static_cast<char>(key)));
      }
    }
    const std::size_t before = shell.calls().size();
    runMenu();
    const std::vector<std::string> all = shell.commandLines();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), test.lines);
    EXPECT_EQ(device.pendingKeys(), 0u);
    EXPECT_FALSE(std::filesystem::exists(c / "FILES" / "QELZIP.LIS"));
  }
  for (const RecordingShell::Call& call : shell.calls()) {
    EXPECT_EQ(call.interactive, call.commandLine.rfind("PKUNZIP", 0) == 0) << call.commandLine;
  }
}

TEST_F(UtilitiesFlow, AKeyTypedBeforeThePromptDoesNotAnswerIt) {
  later("\r \x1b");
  device.type("n");  // with the Escape that leaves the member list
  later("y\x1b");
  runMenu();
  EXPECT_EQ(deletions(), std::vector<std::string>{deletion("README.TXT")});
}

TEST_F(UtilitiesFlow, AFailedDeletionIsMarkedLoggedAndTheOthersAreTried) {
  deleteStatus["DOCS/MANUAL.DOC"] = 1;
  deleteStatus["\"a b.txt\""] = 2;
  later("\r ");
  laterExtended(kDown);
  later(" ");
  laterExtended(kDown);
  later(" \x1bY");
  device.after(2).type("\x1b");  // after the pause
  runMenu();
  EXPECT_EQ(deletions(), (std::vector<std::string>{deletion("README.TXT"), deletion("DOCS/MANUAL.DOC"),
                                                    deletion("\"a b.txt\"")}));
  // The last member's line keeps its mark under "Done!"; the count says
  // how many failed in all.
  const Cells* done = frameShowing(18, "Done!");
  ASSERT_TRUE(done);
  EXPECT_EQ(testing::rowText(console, 16), "");  // wiped by the archive list's frame since
  EXPECT_EQ(cellText(*done, 16, 1, 35), "\xDB  * Deleting a b.txt from GAME.ZIP");
  EXPECT_EQ(cellText(*done, 17, 15, 20), "FAILED");
  EXPECT_EQ(testing::attrAt(*done, 17, 15), 0x1C);
  EXPECT_EQ(cellText(*done, 20, 6, 64), "2 of 3 could not be deleted; PKZIP's reasons are in QEL.LOG");
  // PKZIP's message went to the log, not onto the frame.
  for (const Cells& frame : device.frames) {
    for (int row = 1; row <= kRows; ++row) ASSERT_EQ(cellText(frame, row).find("cannot delete"), std::string::npos);
  }
  std::ifstream in(c / "QEL" / "QEL.LOG", std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("Work directory: C:\\FILES\n" + deletion("DOCS/MANUAL.DOC") +
                           "\n  exit status 1\n    PKZIP: GAME.ZIP: cannot delete DOCS/MANUAL.DOC\n"),
            std::string::npos)
      << log.str();
  EXPECT_NE(log.str().find(deletion("\"a b.txt\"") + "\n  exit status 2\n"), std::string::npos) << log.str();
  EXPECT_EQ(log.str().find("README.TXT"), std::string::npos) << "only failures are logged";
  // Both failures in one block of their own, the way the processing run writes its blocks.
  EXPECT_EQ(log.str().rfind("=== QEL member deletion ", 0), 0u) << log.str();
  EXPECT_EQ(log.str().find("===", 1), std::string::npos) << log.str();
}

TEST_F(UtilitiesFlow, AnArchiveThatListsNothingGetsAMessageNotAnEmptyList) {
  members.clear();
  later("\r");
  later("x");  // the key after the message
  later("\x1b");
  runMenu();
  const Cells* message = frameShowing(10, "No members listed");
  ASSERT_TRUE(message);
  EXPECT_EQ(cellText(*message, 10, 5, 52), "No members listed - the archive holds no members");
  EXPECT_EQ(testing::attrAt(*message, 10, 5), 0x1F);
  EXPECT_EQ(cellText(*message, 12, 5, 46), "Press any key to choose another archive...");
  EXPECT_EQ(shell.commandLines(), std::vector<std::string>{kListing});
  EXPECT_EQ(device.pendingKeys(), 0u);
}

TEST(ArchivePath, WorkDirectoryOneBackslashAndTheName) {
  EXPECT_EQ(archivePathOf("C:\\FILES", "GAME.ZIP    "), "C:\\FILES\\GAME.ZIP");
  EXPECT_EQ(archivePathOf("C:\\", "GAME.ZIP    "), "C:\\GAME.ZIP");
  EXPECT_EQ(archivePathOf("D:\\BBS\\UP", "A.ZIP"), "D:\\BBS\\UP\\A.ZIP");
}

}  // namespace
}  // namespace qel
