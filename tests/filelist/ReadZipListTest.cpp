// Reading the work directory's ZIP names, and their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "filelist/ReadZipList.h"
#include "screens/MainScreen.h"
#include "support/AppOnDrives.h"
#include "toolkit/dos/routines/DirSearch.h"

namespace qel {
namespace {

using testing::cellText;
using testing::showsAt;

// Names in the list are 12-character fields padded on the right with spaces, so "A.ZIP" (5
// characters) gets 7 spaces; a name longer than 12 characters cannot be padded this way.
std::string padded(const std::string& name) { return name + std::string(12 - name.size(), ' '); }

class ReadZipListTest : public testing::AppOnDrives {
 protected:
  // Sound is off in every test here, so any tone a test records comes from a path that sounds
  // whatever this setting says.
  ReadZipListTest() { app.settings.sound = "No"; }

  // The main loop's reading: read and sort while the list is empty.
  void readAndSort() {
    MAINSCREEN(app, workDir());
    // Loops because a read that finds no ZIP file ends with the operator choosing another
    // directory and foundCount still at zero; the next pass reads the new directory.
    while (app.zipList.foundCount <= 0) {
      READZIPLIST(app, workDir(), app.zipList);
      // The list is 1-based, so a read of n names is sorted over the range 1..n.
      SORTZIPLIST(app, 1, app.zipList.foundCount);
    }
  }
  std::vector<std::string> names() const {
    // Slot 0 is skipped: the first foundCount names start at index 1.
    return {app.zipList.names.begin() + 1, app.zipList.names.begin() + 1 + app.zipList.foundCount};
  }
  void fill(const std::vector<std::string>& list) {
    // Leaves foundCount alone, so each caller sets it to match what was filled.
    for (std::size_t i = 0; i < list.size(); ++i) app.zipList.names[i + 1] = padded(list[i]);
  }
};

TEST_F(ReadZipListTest, ListsEveryZipEntrySortedByCharacterCode) {
  // "notes.txt" and the bare "ZIP" must not be listed. The lowercase names come back in upper
  // case.
  for (const char* name : {"b.zip", "AB.ZIP", "a1.zip", "A.ZIP", "A-1.ZIP", "notes.txt", "ZIP"}) file("c/" + std::string(name));
  dir("c/OLD.ZIP");  // a directory that matches is listed like a file
  readAndSort();
  // Plain character codes decide the order: '-' (45) < '.' (46) < '1' (49) < 'B' (66), so A-1.ZIP
  // comes before A.ZIP, then A1.ZIP, then AB.ZIP.
  EXPECT_EQ(names(), (std::vector<std::string>{padded("A-1.ZIP"), padded("A.ZIP"), padded("A1.ZIP"), padded("AB.ZIP"),
                                                padded("B.ZIP"), padded("OLD.ZIP")}));
  EXPECT_TRUE(showsAt(console.cells(), 22, 11, " Reading & Sorting directory.....", 0x1E));
  EXPECT_FALSE(console.cursor().visible);
  // When ZIP files are found, nothing sounds.
  EXPECT_TRUE(device.tones().empty());
}

TEST_F(ReadZipListTest, RootDirectoryOfADriveIsSearched) {
  file("d/ROOT.ZIP");
  // A drive root already ends in a backslash. It is read directly, without the main screen or a
  // sort.
  READZIPLIST(app, "D:\\", app.zipList);
  EXPECT_EQ(names(), std::vector<std::string>{padded("ROOT.ZIP")});
}

TEST_F(ReadZipListTest, DirectoryWithoutZipFilesSendsTheOperatorElsewhere) {
  file("d/FILES/GAME.ZIP");
  file("c/README.TXT");
  // Each key is typed one second after the one before it, so the prompt is drawn and waiting
  // before "k" arrives.
  device.after(1).type("k");              // ends the "Press Any Key..." prompt
  // Typed in lower case, but the work directory is expected back as "D:\FILES".
  device.after(1).type("d:\\files\r");    // the change of directory
  readAndSort();

  // The frame shown while the prompt waited: zero counts and the message.
  const auto waiting = std::find_if(device.frames.begin(), device.frames.end(), [](const Cells& frame) {
    return cellText(frame, 22, 58, 73) == "Press Any Key...";
  });
  ASSERT_NE(waiting, device.frames.end());
  // Rows 8 and 9, column 72 hold the panel's counts, both zero for the empty directory.
  EXPECT_TRUE(showsAt(*waiting, 8, 72, "0", 0x1C));
  EXPECT_TRUE(showsAt(*waiting, 9, 72, "0", 0x1C));
  EXPECT_TRUE(showsAt(*waiting, 22, 11, " No ZIP files in current directory! ", 0x1C));
  EXPECT_TRUE(showsAt(*waiting, 22, 55, "\xAF", 0x1F));
  EXPECT_TRUE(showsAt(*waiting, 22, 58, "Press Any Key...", 0x1C));
  EXPECT_TRUE(showsAt(*waiting, 22, 75, "\xAE", 0x1F));
  // Then the change of directory.
  EXPECT_TRUE(std::any_of(device.frames.begin(), device.frames.end(), [](const Cells& frame) {
    return cellText(frame, 1, 1, 34) == "  Changing Current Work Directory:";
  }));
  // Four tones although the sound setting is off.
  ASSERT_EQ(device.tones().size(), 4u);
  EXPECT_EQ(device.tones()[0].hertz, 3000);
  EXPECT_EQ(device.tones()[3].hertz, 2500);

  EXPECT_EQ(workDir(), "D:\\FILES");
  EXPECT_EQ(names(), std::vector<std::string>{padded("GAME.ZIP")});
  EXPECT_TRUE(showsAt(console.cells(), 6, 24, "D:\\FILES", 0x1E));  // the main screen again
}

TEST_F(ReadZipListTest, TakesTheFirst255ByNameAndSaysSo) {
  // Created out of order, so that neither creation nor directory order is by name.
  for (int i = 1; i <= 300; ++i) {
    char name[16];
    // 37 and 300 share no factor, so i*37 mod 300 gives each of 0..299 exactly once, in scrambled
    // order: i=1 gives 37, i=9 gives 33, i=300 gives 0.
    std::snprintf(name, sizeof name, "F%03d.ZIP", (i * 37) % 300);
    file("c/" + std::string(name));
  }
  std::vector<std::string> expected;
  // The 255 lowest names, F000 to F254, not the first 255 created.
  for (int i = 0; i < 255; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.ZIP", i);
    expected.push_back(padded(name));
  }

  device.after(1).type("k");
  readAndSort();
  EXPECT_EQ(app.zipList.foundCount, 255);
  EXPECT_EQ(names(), expected);
  // No keys are left over, so the "Press Any Key..." prompt for the limit used up the "k".
  EXPECT_EQ(device.pendingKeys(), 0u);
  EXPECT_TRUE(std::any_of(device.frames.begin(), device.frames.end(), [](const Cells& frame) {
    return showsAt(frame, 22, 11, " Only the first 255 ZIP files were taken! ", 0x1E) &&
           showsAt(frame, 22, 58, "Press Any Key...", 0x1C);
  }));
  // The sort that follows is announced on a cleared status line.
  EXPECT_TRUE(showsAt(console.cells(), 22, 11, " Reading & Sorting directory.....", 0x1E));
  // Columns 44 to 79 are blanked in 0x1C, so the prompt's text is gone from the status line.
  EXPECT_TRUE(showsAt(console.cells(), 22, 44, std::string(36, ' '), 0x1C));
}

TEST_F(ReadZipListTest, SortGivesAscendingOrderWhateverThePivots) {
  std::vector<std::string> sorted;
  for (int i = 0; i < 255; ++i) {
    char name[16];
    // Some names repeat: i=2 and i=184 both give "C2.ZIP". The sort therefore also meets equal
    // keys.
    std::snprintf(name, sizeof name, "%c%d%s.ZIP", 'A' + i % 26, i % 7, i % 3 == 0 ? "-X" : "");
    sorted.push_back(padded(name));
  }
  std::sort(sorted.begin(), sorted.end());
  // A fixed seed makes the 20 shuffles the same on every run.
  std::mt19937 shuffler(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> list = sorted;
    std::shuffle(list.begin(), list.end(), shuffler);
    for (std::size_t i = 0; i < list.size(); ++i) app.zipList.names[i + 1] = list[i];
    app.zipList.foundCount = 255;
    // Reseeding per round changes the pivots the sort draws, so each round takes a different path
    // through the partitions.
    app.random.seed(static_cast<unsigned>(round));
    SORTZIPLIST(app, 1, 255);
    ASSERT_EQ(names(), sorted) << round;
  }
  // Bytes above 127 count as unsigned.
  fill({"\x80.ZIP", "Z.ZIP"});
  app.zipList.foundCount = 2;
  SORTZIPLIST(app, 1, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{padded("Z.ZIP"), padded("\x80.ZIP")}));
}

TEST_F(ReadZipListTest, SmallRangesNeedNoRandomPivot) {
  // A copy of the generator's state, to show later that nothing was drawn.
  const std::mt19937 before = app.random;
  fill({"B.ZIP", "A.ZIP"});
  app.zipList.foundCount = 2;
  SORTZIPLIST(app, 1, 2);
  SORTZIPLIST(app, 1, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{padded("A.ZIP"), padded("B.ZIP")}));
  // Sorting two names and sorting one name left the generator untouched.
  EXPECT_TRUE(app.random == before);
}

TEST_F(ReadZipListTest, RandomIndexCoversItsRangeInclusive) {
  // One counter for each value from 3 to 8.
  std::vector<int> seen(6, 0);
  for (int i = 0; i < 2000; ++i) {
    const int index = RANDOMINDEX(app, 3, 8);
    ASSERT_GE(index, 3);
    ASSERT_LE(index, 8);
    ++seen[static_cast<std::size_t>(index - 3)];
  }
  // Every value in the range turned up at least once in 2000 draws.
  for (int count : seen) EXPECT_GT(count, 0);
  // When low and high are equal, that value is the only result.
  EXPECT_EQ(RANDOMINDEX(app, 5, 5), 5);
}

}  // namespace
}  // namespace qel
