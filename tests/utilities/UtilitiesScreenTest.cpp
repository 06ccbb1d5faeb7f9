// The Utilities screens cell for cell: the frame with the archive list and
// its legend, the "Accessing" line, the member list with its legend and
// title, and the deletion screen at the confirmation, at member 2 of 3 and
// at "Done!".
#include <gtest/gtest.h>

#include "UtilitiesFixture.h"
#include "toolkit/screen/Primitives.h"
#include "utilities/ListMembers.h"
#include "utilities/UtilitiesFrame.h"

namespace qel {
namespace {

using testing::cellText;
using testing::showsAt;

// The screen as it must look: the title bar and the box as their primitives
// draw them, everything else written out here.
struct Expected {
  Cells cells{};
  Expected() {
    ScriptDevice device;
    Console reference(device);
    reference.setColours(White, Black);
    reference.clearScreen();
    TITLEBAR(reference);
    DRAWBOX(reference, 5, 1, 23, 80, LightBlue, Blue);
    cells = reference.cells();
    const std::string shades = "\xB0\xB1\xB2\xDB\xB2\xB1\xB0";
    put(4, 24, shades + std::string(18, ' ') + shades, 0x08);
    put(4, 33, "Utilities Menu", 0x0F);
    put(6, 3, " Current Directory: ", 0x0F);
    put(6, 24, "C:\\FILES", 0x1E);
    put(7, 2, std::string(78, '\xCD'), 0x10);
  }
  void put(int row, int column, std::string_view text, int attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      cells[static_cast<std::size_t>(cellIndex(row, column) + static_cast<int>(i))] =
          makeCell(static_cast<unsigned char>(text[i]), static_cast<std::uint8_t>(attr));
    }
  }
  // Key and description, the description in attr (23, or 31 for the key's main use).
  void key(int row, int column, std::string_view key, std::string_view description, int attr = 0x17) {
    put(row, column, key, 0x1C);
    put(row, column + static_cast<int>(key.size()), description, attr);
  }
  void legendHead(int column) {
    put(8, column, "Valid Keys", 0x1E);
    put(9, column, std::string(10, '\xC4'), 0x1E);
  }
  // A pick list box of the selective-processing kind: frame style 6.
  void box(int top, int left, int width, int rows, int attr, std::string_view title) {
    const int bottom = top + rows + 1, right = left + width + 5;
    for (int row = top + 1; row <= bottom; ++row) put(row, left - 1, "\xB0", 0x01);
    put(bottom + 1, left - 1, std::string(static_cast<std::size_t>(right - left), '\xB0'), 0x01);
    const std::string line(static_cast<std::size_t>(width + 2), '\xCD');
    put(top, left, "\xD5" + line + "\xD1\xCD\xB8", attr);
    put(top, left + 3, title, attr);
    for (int row = top + 1; row < bottom; ++row) put(row, left, "\xB3" + std::string(width + 2, ' ') + "\xB3 \xB3", attr);
    put(bottom, left, "\xD4" + line + "\xCF\xCD\xBE", attr);
  }
};

::testing::AssertionResult sameCells(const Cells& got, const Cells& expected) {
  for (int at = 0; at < kCellCount; ++at) {
    const auto i = static_cast<std::size_t>(at);
    if (got[i] != expected[i]) {
      return ::testing::AssertionFailure() << "cell (" << at / kColumns + 1 << ", " << at % kColumns + 1 << ") holds "
                                           << int(cellChar(got[i])) << "/" << int(cellAttr(got[i])) << ", expected "
                                           << int(cellChar(expected[i])) << "/" << int(cellAttr(expected[i]));
    }
  }
  return ::testing::AssertionSuccess();
}

struct UtilitiesScreens : testing::UtilitiesFixture {
  // The first frame with the highlight bar at (row, column): the list as
  // it waits for its first key.
  const Cells* frameWithBarAt(int row, int column) const {
    for (const Cells& frame : device.frames) {
      if (testing::attrAt(frame, row, column) == 112) return &frame;
    }
    return nullptr;
  }
};

TEST_F(UtilitiesScreens, ArchiveListInTheFrameWithItsLegend) {
  later("\x1b");
  runMenu();
  const Cells* shown = frameWithBarAt(9, 57);
  ASSERT_TRUE(shown);

  Expected expected;
  expected.legendHead(8);
  expected.key(11, 8, "\x18", "             Move UP one file");
  expected.key(12, 8, "\x19", "             Move DOWN one file");
  expected.key(13, 8, "PAGE UP", "       Move UP one page");
  expected.key(14, 8, "PAGE DOWN", "     Move DOWN one page");
  expected.key(15, 8, "HOME", "          First file");
  expected.key(16, 8, "END", "           Last file");
  expected.key(18, 8, "ENTER", "         Manipulate highlighted file", 0x1F);
  expected.key(19, 8, "ESC", "           Exit Utilities Menu");
  // Two archives: rows 8-11, columns 56-73, white on magenta.
  expected.box(8, 56, 12, 2, 0x5F, "");
  expected.put(9, 57, " GAME.ZIP     ", 112);
  expected.put(10, 57, " OTHER.ZIP    ", 0x5F);
  expected.put(9, 72, "\x19", 0x5F);
  EXPECT_TRUE(sameCells(*shown, expected.cells));
}

TEST_F(UtilitiesScreens, AccessingWhileListingThenTheMemberList) {
  later("\r\x1b\x1b");
  runMenu();
  ASSERT_GE(screensAtRuns.size(), 1u);
  Expected accessing;
  accessing.put(8, 5, "Accessing", 0x9F);
  accessing.put(8, 15, "GAME.ZIP", 0x1C);
  accessing.put(8, 23, "....", 0x1F);
  EXPECT_TRUE(sameCells(screensAtRuns[0], accessing.cells));

  const Cells* shown = frameWithBarAt(11, 5);
  ASSERT_TRUE(shown);
  Expected expected;
  expected.put(8, 2, std::string(50, ' '), 0x1F);
  expected.put(8, 5, "Internal files of ", 0x1F);
  expected.put(8, 23, "GAME.ZIP", 0x1C);
  expected.put(8, 31, ":", 0x1F);
  expected.legendHead(52);
  expected.key(11, 52, "\x18", "       Move UP one file");
  expected.key(12, 52, "\x19", "       Move DOWN one file");
  expected.key(13, 52, "PG UP", "   Move UP one page");
  expected.key(14, 52, "PG DN", "   Move DOWN one page");
  expected.key(15, 52, "HOME", "    First file");
  expected.key(16, 52, "END", "     Last file");
  expected.key(17, 52, "SPACE", "   Tag/Untag file");
  expected.put(18, 60, "for DELETION", 0x17);
  expected.key(19, 52, "ENTER", "   VIEW text file", 0x1F);
  expected.key(20, 52, "ESC", "     Exit and process");
  expected.put(21, 60, "tagged files", 0x17);
  expected.put(22, 60, "(if any)", 0x17);
  // Seven members: rows 10-18, columns 4-47, white on cyan, black frame,
  // the column heading as title.
  expected.box(10, 4, 38, 7, 0x30, kMemberHeading);
  const char* records[] = {"README.TXT    10       03-15-93  12:00 ", "MANUAL.DOC    10       03-15-93  12:00\x04",
                           "a b.txt       10       03-15-93  12:00 ", "-x.txt        10       03-15-93  12:00 ",
                           "MAIN.C        10       03-15-93  12:00\x04", "\"q\".txt       10       03-15-93  12:00 ",
                           "LAST.TXT      10       03-15-93  12:00 "};
  for (int i = 0; i < 7; ++i) expected.put(11 + i, 5, std::string(" ") + records[i], i == 0 ? 112 : 0x3F);
  expected.put(11, 46, "\x19", 0x30);
  EXPECT_TRUE(sameCells(*shown, expected.cells));
}

TEST_F(UtilitiesScreens, DeletionScreenAtEachState) {
  // Tag README.TXT, DOCS/MANUAL.DOC and a b.txt, Escape, Yes; Escape on the
  // archive list during the pause after "Done!".
  later("\r ");
  laterExtended(kDown);
  later(" ");
  laterExtended(kDown);
  later(" \x1bY\x1b");
  runMenu();

  Expected asking;
  asking.put(9, 6, "Deleting internal files", 0x1C);
  asking.put(10, 6, std::string(23, '\xC4'), 0x1F);
  asking.put(12, 5, " 3", 0x1C);
  asking.put(12, 7, " file(s) tagged for deletion from ", 0x1F);
  asking.put(12, 41, "GAME.ZIP", 0x1E);
  asking.put(14, 6, "Confirm [Y/n]:" + std::string(9, ' '), 0x1F);
  const Cells* confirmation = nullptr;
  for (const Cells& frame : device.frames) {
    if (!confirmation && cellText(frame, 14, 6, 19) == "Confirm [Y/n]:") confirmation = &frame;
  }
  ASSERT_TRUE(confirmation);
  EXPECT_TRUE(sameCells(*confirmation, asking.cells));

  // Member 2 of 3 while PKZIP deletes it: the answer, and the line of the
  // member, blinking "* Deleting " first.
  ASSERT_EQ(screensAtRuns.size(), 4u);
  Expected second = asking;
  second.put(14, 21, "Yes", 0x1C);
  second.put(16, 6, std::string(74, ' '), 0x1F);
  second.put(16, 4, "* Deleting ", 0x9F);
  second.put(16, 15, "DOCS/MANUAL.DOC", 0x1C);
  second.put(16, 30, " from ", 0x1F);
  second.put(16, 36, "GAME.ZIP", 0x1E);
  EXPECT_TRUE(sameCells(screensAtRuns[2], second.cells));

  const Cells* done = frameShowing(18, "Done!");
  ASSERT_TRUE(done);
  Expected finished = asking;
  finished.put(14, 21, "Yes", 0x1C);
  finished.put(16, 6, std::string(74, ' '), 0x1F);
  finished.put(16, 4, "* Deleting ", 0x9F);
  finished.put(16, 15, "a b.txt", 0x1C);
  finished.put(16, 22, " from ", 0x1F);
  finished.put(16, 28, "GAME.ZIP", 0x1E);
  finished.put(18, 6, "Done!", 0x1F);
  EXPECT_TRUE(sameCells(*done, finished.cells));
  EXPECT_EQ(deletions().size(), 3u);
}

// The work directory as it is: 57 characters reach column 80 over the box's
// edge; a longer one runs on at row 7, whose double line covers it from
// column 2.
TEST(UtilitiesFrame, TheWorkDirectoryIsPrintedWhole) {
  for (const std::size_t length : {std::size_t{57}, std::size_t{63}}) {
    std::string directory = "C:\\BBS\\FILES\\";
    for (char letter = 'A'; directory.size() < length; letter = letter == 'Z' ? 'A' : static_cast<char>(letter + 1))
      directory += letter;
    ScriptDevice device;
    Console console(device);
    drawUtilitiesFrame(console, directory);
    Expected expected;
    expected.put(6, 24, directory.substr(0, 57), 0x1E);
    if (length > 57) expected.put(7, 1, directory.substr(57, 1), 0x1E);
    EXPECT_TRUE(sameCells(console.cells(), expected.cells)) << length;
  }
}

// Long member names on the deletion line: the full name from column 15, the
// line ending at column 80 (never on the next row); a member PKZIP refused
// is marked under the start of its name, hiding nothing of it.
struct LongNames : testing::UtilitiesFixture {
  const std::string sixty = "docs/" + std::string(51, 'n') + ".txt";        // 60 characters
  const std::string seventy = "docs/" + std::string(60, 'm') + "X.doc";     // 70 characters
  LongNames() {
    members = {"README.TXT", sixty, seventy};
    deleteStatus[seventy] = 1;
    later("\r");
    laterExtended(kDown);
    later(" ");
    laterExtended(kDown);
    later(" \x1bY");
    device.after(2).type("\x1b");
    runMenu();
  }
  Expected deleting(const std::string& name) const {
    Expected expected;
    expected.put(9, 6, "Deleting internal files", 0x1C);
    expected.put(10, 6, std::string(23, '\xC4'), 0x1F);
    expected.put(12, 5, " 2", 0x1C);
    expected.put(12, 7, " file(s) tagged for deletion from ", 0x1F);
    expected.put(12, 41, "GAME.ZIP", 0x1E);
    expected.put(14, 6, "Confirm [Y/n]:" + std::string(9, ' '), 0x1F);
    expected.put(14, 21, "Yes", 0x1C);
    expected.put(16, 6, std::string(74, ' '), 0x1F);
    expected.put(16, 4, "* Deleting ", 0x9F);
    const std::string line = name + " from GAME.ZIP";
    const std::size_t room = 80 - 15 + 1;
    expected.put(16, 15, line.substr(0, std::min(name.size(), room)), 0x1C);
    if (name.size() < room) expected.put(16, 15 + static_cast<int>(name.size()), line.substr(name.size(), room - name.size()), 0x1F);
    return expected;
  }
};

TEST_F(LongNames, TheDeletionLineShowsTheFullNameToColumn80) {
  ASSERT_EQ(screensAtRuns.size(), 3u);
  EXPECT_TRUE(sameCells(screensAtRuns[1], deleting(sixty).cells));
  EXPECT_EQ(cellText(screensAtRuns[1], 16, 15, 80), sixty + " from ");
  EXPECT_TRUE(sameCells(screensAtRuns[2], deleting(seventy).cells));
  EXPECT_EQ(cellText(screensAtRuns[2], 16, 15, 80), seventy.substr(0, 66));

  const Cells* done = frameShowing(18, "Done!");
  ASSERT_TRUE(done);
  Expected finished = deleting(seventy);
  finished.put(17, 15, "FAILED", 0x1C);
  finished.put(18, 6, "Done!", 0x1F);
  finished.put(20, 6, "1 of 2 could not be deleted; PKZIP's reasons are in QEL.LOG", 0x1E);
  EXPECT_TRUE(sameCells(*done, finished.cells));
}

}  // namespace
}  // namespace qel
