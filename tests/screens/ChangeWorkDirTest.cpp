// The change of work directory on a temporary C: and D:.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/ChangeWorkDir.h"
#include "support/AppOnDrives.h"

namespace qel {
namespace {

using testing::showsAt;

class ChangeWorkDirTest : public testing::AppOnDrives {
 protected:
  ChangeWorkDirTest() {
    dir("c/FILES/ZIP");
    dir("c/DATA");
    dir("d/UPLOADS");
    app.settings.sound = "No";
    app.zipList.foundCount = 7;
  }
  // Types the entry; a refused one needs a later key to end its caution.
  void answer(const std::string& typed, bool refused = false) {
    device.type(typed + "\r");
    if (refused) device.after(1).type("x");
    CHANGEWORKDIR(app);
  }
};

TEST_F(ChangeWorkDirTest, AcceptedDirectoryBecomesCurrentAndEmptiesTheList) {
  struct Case {
    std::string start;   // work directory before
    std::string typed;
    std::string result;  // work directory after
  };
  const std::vector<Case> cases = {
      {"C:\\", "  d:\\uploads\\  ", "D:\\UPLOADS"},
      {"D:\\UPLOADS", "C:\\", "C:\\"},
      {"C:\\", "c:\\files\\zip", "C:\\FILES\\ZIP"},
      {"C:\\FILES", "\\files\\zip", "C:\\FILES\\ZIP"},       // no drive: the current one stays
      {"C:\\", "data", "C:\\DATA"},  // a relative entry: its first letter is no drive
      {"C:\\", (d / "UPLOADS").string() + "/", "D:\\UPLOADS"},  // a host path
  };
  for (const Case& c : cases) {
    int error = 0;
    SETDRIVE(fs, c.start);
    CHANGEDIR(fs, c.start, error);
    ASSERT_EQ(workDir(), c.start);
    app.zipList.foundCount = 7;
    answer(c.typed);
    EXPECT_EQ(workDir(), c.result) << c.typed;
    EXPECT_EQ(app.zipList.foundCount, 0) << c.typed;
  }
  EXPECT_EQ(std::filesystem::current_path(), d / "UPLOADS");  // where outside programs start
  EXPECT_TRUE(device.tones().empty());
}

TEST_F(ChangeWorkDirTest, EnterAloneChangesNothing) {
  answer("   ");
  EXPECT_EQ(workDir(), "C:\\");
  EXPECT_EQ(app.zipList.foundCount, 7);
  const Cells& cells = console.cells();
  EXPECT_TRUE(showsAt(cells, 1, 1, "  Changing Current Work Directory:", 0x0F));
  EXPECT_TRUE(showsAt(cells, 3, 2, "\xDB" + std::string(76, '\xDF') + "\xDB", 0x19));
  EXPECT_TRUE(showsAt(cells, 4, 4, "Current Directory = ", 0x1F));
  EXPECT_TRUE(showsAt(cells, 4, 24, "C:\\", 0x1E));
  EXPECT_TRUE(showsAt(cells, 8, 1, "  [<CR> to keep Current Directory]", 0x07));
  EXPECT_TRUE(showsAt(cells, 9, 1, "  Enter FULL pathname of new directory (example d:\\files\\zip)", 0x0F));
  EXPECT_TRUE(showsAt(cells, 10, 1, "  => ", 0x0F));
  EXPECT_TRUE(showsAt(cells, 10, 6, "   ", 0x0C));  // the echo
  EXPECT_TRUE(showsAt(cells, 13, 1, std::string(80, ' '), 0x07));  // no caution
}

TEST_F(ChangeWorkDirTest, MissingDirectoryIsReportedAndChangesNothing) {
  answer("d:\\nowhere\\", true);
  EXPECT_EQ(workDir(), "C:\\");
  EXPECT_EQ(app.zipList.foundCount, 7);
  EXPECT_EQ(device.pendingKeys(), 0u);
  // The four tones sound although the sound setting is off.
  const std::vector<RecordedTone> tones = {{3000, 0.5 / 18.2}, {2500, 0.8 / 18.2}, {3000, 0.5 / 18.2}, {2500, 0.8 / 18.2}};
  ASSERT_EQ(device.tones().size(), 4u);
  for (std::size_t i = 0; i < tones.size(); ++i) {
    EXPECT_EQ(device.tones()[i].hertz, tones[i].hertz);
    EXPECT_NEAR(device.tones()[i].seconds, tones[i].seconds, 1e-9);
  }
  const Cells& cells = device.shown();  // as shown while the key was awaited
  EXPECT_TRUE(showsAt(cells, 10, 6, "d:\\nowhere\\", 0x0C));
  EXPECT_TRUE(showsAt(cells, 13, 1, std::string(79, '\xFE'), 0x09));
  EXPECT_TRUE(showsAt(cells, 14, 1, "  * Caution: ", 0x8C));
  EXPECT_TRUE(showsAt(cells, 14, 14, "Unable to locate the specified directory!", 0x0F));
  EXPECT_TRUE(showsAt(cells, 15, 1, "             => ", 0x0F));
  EXPECT_TRUE(showsAt(cells, 15, 17, "D:\\NOWHERE", 0x07));
  EXPECT_TRUE(showsAt(cells, 16, 1, std::string(80, ' '), 0x07));
  EXPECT_TRUE(showsAt(cells, 17, 1, "             Path remains unchanged.", 0x0E));
  EXPECT_TRUE(showsAt(cells, 18, 1, std::string(79, '\xFE'), 0x09));
  EXPECT_TRUE(showsAt(cells, 19, 1, std::string(80, ' '), 0x07));
  EXPECT_TRUE(showsAt(cells, 20, 1, std::string(27, ' ') + "\xAF ", 0x8C));
  EXPECT_TRUE(showsAt(cells, 20, 30, " Press Any Key ", 0x0F));
  EXPECT_TRUE(showsAt(cells, 20, 45, " \xAE", 0x8C));
  EXPECT_FALSE(console.cursor().visible);
}

TEST_F(ChangeWorkDirTest, RefusedHostPathsAreShownAsDosPathsWhenADriveHoldsThem) {
  file("c/FILES/notes.txt");
  struct Case {
    std::string typed;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"/no/such/Place", "/no/such/Place"},                          // no drive holds it: kept as typed
      {(c / "FILES" / "notes.txt").string(), "C:\\FILES\\NOTES.TXT"},  // a file, not a directory
  };
  for (const Case& c : cases) {
    answer(c.typed, true);
    EXPECT_TRUE(showsAt(console.cells(), 15, 17, c.shown + " ", 0x07)) << c.typed;
    EXPECT_EQ(workDir(), "C:\\");
    EXPECT_EQ(app.zipList.foundCount, 7);
  }
}

TEST_F(ChangeWorkDirTest, ADirectoryDosCannotNameIsRefusedWithItsReason) {
  // C:\ plus 53 characters: a relative entry of 18 more leads past the 64
  // characters DOS keeps for a current directory.
  // (Each level a full 8.3 name: a longer host name would show as a short alias.)
  std::string deep = "c", dosDeep = "C:";
  for (char level = 'A'; level < 'G'; ++level) {
    deep += "/" + std::string(8, level);
    dosDeep += "\\" + std::string(8, level);
  }
  dir(deep + "/FFFFFFFF/GGGGGGGG");
  int error = 0;
  CHANGEDIR(fs, dosDeep, error);
  ASSERT_EQ(error, 0);
  const std::string before = workDir();
  ASSERT_EQ(before.size(), 56u);
  answer("ffffffff\\gggggggg", true);
  EXPECT_EQ(workDir(), before);
  EXPECT_EQ(app.zipList.foundCount, 7);
  const Cells& cells = device.shown();
  EXPECT_TRUE(showsAt(cells, 14, 14, "Directory too long for DOS - map a drive onto it with QEL_DRIVES", 0x0F));
  EXPECT_TRUE(showsAt(cells, 15, 17, "FFFFFFFF\\GGGGGGGG", 0x07));
  EXPECT_TRUE(showsAt(cells, 17, 1, "             Path remains unchanged.", 0x0E));
}

}  // namespace
}  // namespace qel
