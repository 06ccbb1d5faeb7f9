// Start-up: where QEL.CFG lives, and the work directory from the command line.
#include <gtest/gtest.h>

#include "support/ProgramFixture.h"
#include "app/StartUp.h"
#include "toolkit/dos/DosText.h"

namespace qel {
namespace {

struct StartUp : testing::ProgramFixture {
  StartUp() {
    dir("c/FILES");
    dir("c/DATA");
    dir("d/ZIPS");
  }
};

TEST_F(StartUp, WorkDirectoryFromTheCommandTail) {
  struct Case {
    std::string tail;
    std::string workDir;
  };
  const Case cases[] = {
      {"", "C:\\"},
      {"   ", "C:\\"},
      {"  c:\\files\\  ", "C:\\FILES"},
      {"C:\\", "C:\\"},
      {(c / "FILES").string() + "/", "C:\\FILES"},
      {"data", "C:\\DATA"},  // relative: its first letter names no drive
      {"d:\\zips", "D:\\ZIPS"},
  };
  for (const Case& test : cases) {
    int error = 0;
    CHANGEDIR(fs, "C:\\", error);
    SETDRIVE(fs, "C");
    settleWorkDirectory(app, test.tail);
    EXPECT_EQ(GETDIR(fs, ""), test.workDir) << test.tail;
  }
  EXPECT_EQ(GETDIR(fs, "C"), "C:\\");  // d:\zips left drive C where it was
  EXPECT_TRUE(device.tones().empty());
  EXPECT_EQ(device.frames.size(), 0u);  // no caution on the way
}

TEST_F(StartUp, MissingCommandLineDirectoryShowsTheCaution) {
  app.settings.sound = "No";
  device.after(1).type(" ");
  settleWorkDirectory(app, " c:\\nope\\ ");
  EXPECT_EQ(GETDIR(fs, ""), "C:\\");
  EXPECT_EQ(app.settings.sound, "Yes");
  EXPECT_EQ(device.tones().size(), 4u);
  EXPECT_EQ(row(2), std::string(79, '\xFE') + " ");
  EXPECT_EQ(row(4, 1, 76), "Caution: Unable to locate the sub-directory given as the command line option");
  EXPECT_EQ(attr(4, 1), 0x8C);
  EXPECT_EQ(attr(4, 10), 0x0C);
  EXPECT_EQ(row(5, 1, 19), "         => C:\\NOPE");
  EXPECT_EQ(attr(5, 13), 0x0E);
  EXPECT_EQ(row(7, 1, 44), "         [ Using default current directory ]");
  EXPECT_EQ(row(9), std::string(79, '\xFE') + " ");
  EXPECT_EQ(row(12, 30, 30), "\xAF");
  EXPECT_EQ(row(12, 49, 49), "\xAE");
  const Cells* prompt = frameShowing(12, "Press Any Key...");
  ASSERT_TRUE(prompt);
  EXPECT_EQ(testing::cellText(*prompt, 12, 32, 47), "Press Any Key...");
  EXPECT_EQ(cellAttr((*prompt)[cellIndex(12, 32)]), 0x09);
  EXPECT_EQ(device.pendingKeys(), 0u);
}

TEST_F(StartUp, ADirectoryTooLongForDosIsRefusedAndAStartThereGoesToTheRoot) {
  const std::string deep = "DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD";
  dir("c/" + deep);
  app.settings.sound = "No";
  // Named on the command line: refused with its reason, the current directory kept.
  device.after(1).type(" ");
  settleWorkDirectory(app, (c / deep).string());
  EXPECT_EQ(GETDIR(fs, ""), "C:\\");
  EXPECT_EQ(row(4, 1, 73), "Caution: Directory too long for DOS - map a drive onto it with QEL_DRIVES");

  // Started inside it: the caution, then the root of the drive.
  ASSERT_EQ(fs.drives().setCurrentDirectory(c / deep), 0);
  device.after(1).type(" ");
  settleWorkDirectory(app, "");
  EXPECT_EQ(GETDIR(fs, ""), "C:\\");
  EXPECT_EQ(row(4, 1, 73), "Caution: Directory too long for DOS - map a drive onto it with QEL_DRIVES");
  EXPECT_EQ(row(8, 1, 47), "         [ Using the root of drive C: instead ]");  // the path took two rows
  EXPECT_EQ(device.pendingKeys(), 0u);
}

TEST_F(StartUp, ConfigPathFromTheProgramOrTheHomeDirectory) {
  struct Case {
    std::optional<std::string> home;
    std::optional<std::string> configPath;
  };
  const Case cases[] = {
      // The test program is on no drive: a bare "QEL.CFG" would follow the work
      // directory, so there is no program directory at all.
      {std::nullopt, std::nullopt},
      {(c / "QEL").string(), "C:\\QEL\\QEL.CFG"},
      {"c:\\qel\\", "C:\\QEL\\QEL.CFG"},
      {"C:\\", "C:\\QEL.CFG"},
      {"C:\\NOPE", std::nullopt},
      {(top / "elsewhere").string(), std::nullopt},
  };
  for (const Case& test : cases) EXPECT_EQ(configPathFor(fs, test.home), test.configPath) << test.home.value_or("-");

  // With the host root as C: the program's own directory holds QEL.CFG.
  const DosFs whole{dos::Drives({{'C', "/"}})};
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(configPathFor(whole, std::nullopt), dos::upper(whole.drives().dosPathOf(self.parent_path())) + "\\QEL.CFG");
}

}  // namespace
}  // namespace qel
