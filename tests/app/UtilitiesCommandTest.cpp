// Command 6 through the main loop: the Utilities menu over every ZIP file
// found, whatever command 2 selected, and back to the main screen with the
// counts unchanged.
#include <gtest/gtest.h>

#include "app/Qel.h"
#include "support/ProgramFixture.h"

namespace qel {
namespace {

using testing::cellText;

struct UtilitiesCommand : testing::ProgramFixture {
  UtilitiesCommand() {
    file("c/QEL/QEL.CFG", "\"3.0\",\"No\",\"\",\"No\",\"\",\"\",\"\",\"Yes\",\"No\",\"\",\"Yes\",\"No\"\r\n");
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) file(std::string("c/FILES/") + name);
    shell.onRun([this](const std::string& line, bool) {
      if (line.rfind("PKZIP -vb ", 0) == 0) {
        file("c/FILES/QELZIP.LIS", " ------\n     10  Stored      10   0%  03-15-93  12:00  README.TXT\n ------\n  10\n");
      }
      return 0;
    });
  }
  void later(std::string_view keys) {
    for (char key : keys) device.after(0.5).type(std::string(1, key));
  }
};

TEST_F(UtilitiesCommand, OffersEveryArchiveFoundAndReturnsToTheMainScreen) {
  later("2 ");  // select A.ZIP only
  later("\r");
  later("6");
  device.after(0.5).extended(79);  // the last archive: C.ZIP, though not selected
  later("\r\x1b\x1b");
  later("8 ");
  EXPECT_EQ(runQel(app, "C:\\FILES"), 0);

  EXPECT_EQ(shell.commandLines(), std::vector<std::string>{"PKZIP -vb C:\\FILES\\C.ZIP > QELZIP.LIS"});
  const Cells* members = frameShowing(8, "Internal files of");
  ASSERT_TRUE(members);
  EXPECT_EQ(cellText(*members, 8, 5, 29), "Internal files of C.ZIP: ");
  EXPECT_EQ(cellText(*members, 11, 4, 15), "\xB3 README.TXT");
  std::vector<std::string> selected;
  for (const Cells& frame : device.frames) {
    if (cellText(frame, 22, 11, 26) == "Awaiting Command" && cellText(frame, 20, 63, 63) == " ") {
      selected.push_back(cellText(frame, 9, 71, 74));
    }
  }
  EXPECT_EQ(selected, (std::vector<std::string>{" 3  ", " 1  ", " 1  "}));
  EXPECT_EQ(app.zipList.selectionCount, 1);
  EXPECT_EQ(device.pendingKeys(), 0u);
}

}  // namespace
}  // namespace qel
