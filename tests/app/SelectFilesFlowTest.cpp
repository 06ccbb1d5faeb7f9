// Command 2 through the main loop: the tagged names become "Files selected",
// the list of command 5 and the names of a processing run; Escape, Enter
// without tags and every new visit start from the whole list again.
#include <gtest/gtest.h>

#include "app/ProcessingStart.h"
#include "app/Qel.h"
#include "support/ProgramFixture.h"

namespace qel {
namespace {

using testing::cellText;

constexpr int kDown = 80, kUp = 72, kEnd = 79;

struct SelectFilesFlow : testing::ProgramFixture {
  SelectFilesFlow() {
    file("c/QEL/QEL.CFG", "\"3.0\",\"No\",\"\",\"No\",\"\",\"\",\"\",\"Yes\",\"No\",\"\",\"Yes\",\"No\"\r\n");
    for (char letter = 'A'; letter <= 'J'; ++letter) file(std::string("c/FILES/") + letter + ".ZIP");
  }
  // Keys each after a pause: past the flush of a pass and the wipe of a screen.
  void later(std::string_view keys) {
    for (char key : keys) device.after(0.5).type(std::string(1, key));
  }
  void laterExtended(int scanCode, int times = 1) {
    for (int i = 0; i < times; ++i) device.after(0.5).extended(scanCode);
  }
  // Tags B, C and J of A..J and accepts them.
  void tagThree() {
    later("2");
    laterExtended(kDown);
    later(" ");
    laterExtended(kDown);
    later(" ");
    laterExtended(kEnd);
    later(" \r");
  }

  // "Files selected" on each main screen that waits for a command, in order.
  std::vector<std::string> selectedCounts() const {
    std::vector<std::string> counts;
    for (const Cells& frame : device.frames) {
      if (cellText(frame, 22, 11, 26) == "Awaiting Command" && cellText(frame, 20, 63, 63) == " ") {
        counts.push_back(cellText(frame, 9, 71, 74));
      }
    }
    return counts;
  }
  static bool selectionScreen(const Cells& frame) {
    return cellText(frame, 5, 27, 53) == " Selective File Processing " && cellText(frame, 9, 58, 58) == "\xD5" &&
           cellText(frame, 23, 8, 15) == "will cle";
  }
  static bool showsMark(const Cells& frame) {
    for (int row = 10; row <= 19; ++row) {
      if (cellText(frame, row, 59, 59) == "\x10") return true;
    }
    return false;
  }
  // For each visit of the selection screen: whether its first picture
  // showed a tag mark, and whether any of its pictures did.
  struct Visit {
    bool markedAtStart = false, markedLater = false;
  };
  std::vector<Visit> visits() const {
    std::vector<Visit> found;
    bool inside = false;
    for (const Cells& frame : device.frames) {
      if (cellText(frame, 22, 11, 26) == "Awaiting Command") inside = false;
      if (!selectionScreen(frame)) continue;
      if (!inside) found.push_back({showsMark(frame), false});
      inside = true;
      found.back().markedLater = found.back().markedLater || showsMark(frame);
    }
    return found;
  }
};

TEST_F(SelectFilesFlow, ThreeTaggedAreSelectedListedAndProcessed) {
  tagThree();
  later("5");
  later(" ");  // ends the list
  later("1");
  std::vector<std::string> processed;
  ProcessingProcedures procedures;
  procedures.processFiles = [&](App&, std::span<const std::string> names, RunLog&) {
    processed.assign(names.begin(), names.end());
    return ProcessResult{};  // none failed
  };
  later(" ");  // the outcome's key
  EXPECT_EQ(runQel(app, "C:\\FILES", procedures), 0);

  EXPECT_EQ(selectedCounts(), (std::vector<std::string>{" 10 ", " 3  ", " 3  "}));
  const Cells* listed = frameShowing(1, "Current Directory");
  ASSERT_TRUE(listed);
  EXPECT_EQ(cellText(*listed, 5, 1, 42), " B       .ZIP  C       .ZIP  J       .ZIP ");
  EXPECT_EQ(cellText(*listed, 5, 43, 56), std::string(14, ' '));
  EXPECT_EQ(processed, (std::vector<std::string>{"B.ZIP       ", "C.ZIP       ", "J.ZIP       "}));
  EXPECT_TRUE(frameShowing(22, "Task Completed - 3 files processed!"));
  EXPECT_EQ(device.pendingKeys(), 0u);
}

TEST_F(SelectFilesFlow, EscapeAndEnterWithoutTagsSelectEverythingAndVisitsStartUntagged) {
  tagThree();
  // Second visit: a tag, then Escape.
  later("2");
  laterExtended(kDown);
  later(" \x1b");
  // Third visit tags three again; the fourth takes its tag back, then Enter.
  tagThree();
  later("2");
  laterExtended(kUp);
  later("  \r");
  later("8 ");
  EXPECT_EQ(runQel(app, "C:\\FILES"), 0);

  EXPECT_EQ(selectedCounts(), (std::vector<std::string>{" 10 ", " 3  ", " 10 ", " 3  ", " 10 "}));
  EXPECT_EQ(app.zipList.selectionCount, 0);
  EXPECT_EQ(app.zipList.selectedCount, 10);
  // Each visit starts untagged, though every one tagged something.
  const std::vector<Visit> seen = visits();
  ASSERT_EQ(seen.size(), 4u);
  for (const Visit& visit : seen) EXPECT_FALSE(visit.markedAtStart);
  EXPECT_TRUE(seen[0].markedLater && seen[1].markedLater && seen[2].markedLater && seen[3].markedLater);
  EXPECT_EQ(device.pendingKeys(), 0u);
}

}  // namespace
}  // namespace qel
