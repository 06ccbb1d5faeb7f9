// The Utilities menu with the shipped PKZIP and PKUNZIP on a scratch drive:
// the member list read back from the screen, a member viewed with the list
// given back cell for cell, members with odd names deleted through the menu
// and the archive checked with Info-ZIP afterwards; the last member of an
// archive refused by PKZIP and shown as failed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "state/App.h"
#include "support/ScreenProbe.h"
#include "support/TempDrives.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/shell/HostShell.h"
#include "utilities/Utilities.h"

namespace qel {
namespace {

using testing::cellText;

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A host program's standard output, run in a directory.
std::string outputOf(const std::filesystem::path& directory, const std::vector<std::string>& words) {
  std::string command = "cd '" + directory.string() + "' &&";
  for (const std::string& word : words) command += " '" + word + "'";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

struct UtilitiesRealTools : testing::TempDrives {
  void SetUp() override {
    setenv("QEL_DRIVES", ("C=" + c.string() + ";D=" + d.string()).c_str(), 1);
    dir("c/QEL");
    dir("c/FILES");
    app.ConfigPath = "C:\\QEL\\QEL.CFG";
    device.setPatience(5);
    int error = -1;
    CHANGEDIR(fs, "C:\\FILES", error);
    ASSERT_EQ(error, 0);
    // GAME.ZIP with an archive comment; LONE.ZIP with one member.
    const std::string script =
        "import zipfile\n"
        "with zipfile.ZipFile('GAME.ZIP', 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for name in ['README.TXT', 'DOCS/MANUAL.DOC', 'a b.txt', '-x.txt', 'ctl\\x01.txt', '$(touch X).txt',"
        "                 '../up.txt']:\n"
        "        z.writestr(name, 'text of ' + name + '\\r\\n')\n"
        "    z.comment = b'Night Owl BBS'\n"
        "with zipfile.ZipFile('LONE.ZIP', 'w') as z:\n"
        "    z.writestr('ONLY.TXT', 'alone')\n";
    file("make.py", script);
    ASSERT_EQ(outputOf(c / "FILES", {"python3", (top / "make.py").string()}), "");
    ASSERT_TRUE(std::filesystem::exists(c / "FILES" / "LONE.ZIP"));
    list.names[1] = "GAME.ZIP    ";
    list.names[2] = "LONE.ZIP    ";
    list.foundCount = 2;
  }
  void TearDown() override { unsetenv("QEL_DRIVES"); }

  void later(std::string_view keys) {
    for (char key : keys) device.after(0.5).type(std::string(1, key));
  }
  void down(int times = 1) {
    for (int i = 0; i < times; ++i) device.after(0.5).extended(80);
  }
  void runMenu() { UTILITIES(app, "C:\\FILES", list.names, list.foundCount); }

  testing::FrameRecorder device;
  Console console{device};
  DosFs fs{dos::Drives(driveMap())};
  HostShell shell{console, fs, std::string(QEL_TOOLS_DIR) + ":/usr/bin:/bin"};
  App app{console, fs, shell};
  ZipList list;
};

TEST_F(UtilitiesRealTools, ListViewAndDeleteOddMembersThroughTheMenu) {
  later("\r");
  later("\r");  // view README.TXT
  down(2);
  later(" ");  // a b.txt
  down();
  later(" ");  // -x.txt
  down();
  later(" ");  // ctl?.txt, as the listing shows it
  down();
  later(" ");  // $(touch X).txt
  down();
  later(" ");  // ../up.txt
  later("\x1bY");
  later("\r\x1b\x1b");  // list again, then leave
  runMenu();

  // The first member list, as it waited for its first key.
  const Cells* first = nullptr;
  for (const Cells& frame : device.frames) {
    if (!first && cellText(frame, 8, 5, 22) == "Internal files of " && testing::attrAt(frame, 11, 5) == 112) {
      first = &frame;
    }
  }
  ASSERT_TRUE(first);
  std::vector<std::string> shown;
  for (int row = 11; row <= 17; ++row) shown.push_back(cellText(*first, row, 6, 17));
  EXPECT_EQ(shown, (std::vector<std::string>{"README.TXT  ", "MANUAL.DOC  ", "a b.txt     ", "-x.txt      ",
                                              "ctl?.txt    ", "$(touch X).t", "up.txt      "}));
  EXPECT_EQ(cellText(*first, 12, 44, 44), "\x04");
  EXPECT_EQ(cellText(*first, 12, 20, 21), "25");  // "text of DOCS/MANUAL.DOC\r\n"

  // The view: the cleared screen between two identical pictures of the list.
  int views = 0;
  for (std::size_t k = 1; k + 1 < device.frames.size(); ++k) {
    if (cellText(device.frames[k], 11) != std::string(80, ' ') || cellText(device.frames[k], 2) != std::string(80, ' ')) {
      continue;
    }
    if (testing::attrAt(device.frames[k], 11, 5) != 0x0F) continue;
    ++views;
    EXPECT_EQ(device.frames[k + 1], device.frames[k - 1]);
  }
  EXPECT_EQ(views, 1);

  EXPECT_EQ(outputOf(c / "FILES", {"zipinfo", "-1", "GAME.ZIP"}), "README.TXT\nDOCS/MANUAL.DOC\n");
  EXPECT_EQ(outputOf(c / "FILES", {"unzip", "-tq", "GAME.ZIP"}).find("No errors"), 0u);
  file("comment.py", "import zipfile\nprint(zipfile.ZipFile('GAME.ZIP').comment.decode())\n");
  EXPECT_EQ(outputOf(c / "FILES", {"python3", (top / "comment.py").string()}), "Night Owl BBS\n");
  // The second listing shows what is left.
  const Cells* again = nullptr;
  for (const Cells& frame : device.frames) {
    if (cellText(frame, 8, 5, 22) == "Internal files of " && testing::attrAt(frame, 11, 5) == 112) again = &frame;
  }
  ASSERT_TRUE(again);
  EXPECT_EQ(cellText(*again, 11, 6, 17), "README.TXT  ");
  EXPECT_EQ(cellText(*again, 12, 6, 17), "MANUAL.DOC  ");
  EXPECT_EQ(cellText(*again, 13, 4, 47).find_first_not_of("\xB0\xD4\xCD\xCF\xBE"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(c / "FILES" / "QELZIP.LIS"));
  EXPECT_FALSE(std::filesystem::exists(c / "QEL" / "QEL.LOG"));
  // Nothing ran and nothing was written but the archive.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
    files.push_back(std::filesystem::relative(entry.path(), top).string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"c", "c/FILES", "c/FILES/GAME.ZIP", "c/FILES/LONE.ZIP", "c/QEL", "comment.py",
                                              "d", "make.py"}));
}

TEST_F(UtilitiesRealTools, TheLastMemberIsRefusedAndShownAsFailed) {
  const std::string before = contentOf(c / "FILES" / "LONE.ZIP");
  down();
  later("\r \x1bY");
  device.after(3).type("\x1b");
  runMenu();
  EXPECT_EQ(contentOf(c / "FILES" / "LONE.ZIP"), before);
  const Cells* done = nullptr;
  for (const Cells& frame : device.frames) {
    if (cellText(frame, 18, 6, 10) == "Done!") done = &frame;
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(cellText(*done, 16, 4, 36), "* Deleting ONLY.TXT from LONE.ZIP");
  EXPECT_EQ(cellText(*done, 17, 15, 20), "FAILED");
  // PKZIP's refusal went to the log only: no frame ever showed it.
  for (const Cells& frame : device.frames) {
    for (int row = 1; row <= kRows; ++row) ASSERT_EQ(cellText(frame, row).find("PKZIP:"), std::string::npos) << row;
  }
  const std::string log = contentOf(c / "QEL" / "QEL.LOG");
  EXPECT_NE(log.find("PKZIP -d C:\\FILES\\LONE.ZIP ONLY.TXT > NUL\n  exit status 1\n    PKZIP: "), std::string::npos)
      << log;
}

}  // namespace
}  // namespace qel
