// The pick list on the script device: its keys and moves read back from the
// screen and the returned values, its drawing, and the member view on the
// recording shell.
#include <gtest/gtest.h>

#include <vector>

#include "filelist/ListWindow.h"
#include "filelist/PickList.h"
#include "filelist/PickListWindow.h"
#include "state/App.h"
#include "support/ScreenProbe.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/shell/RecordingShell.h"
#include "toolkit/terminal/ScriptDevice.h"

namespace qel {
namespace {

using testing::attrAt;
using testing::cellText;

// Keys of a script: one character, or an extended key as a negative scan code.
constexpr int kDown = -80, kUp = -72, kHome = -71, kEnd = -79, kPageUp = -73, kPageDown = -81;
// Tests PICKLIST on a recording device by scripting keys, running the list to its end and reading
// the bar, the first shown item, the tags and the escape flag back from the screen and the out
// values. run builds n padded names, queues the keys and fails if any key is left unread. The bar
// row is found by the highlight attribute in the window's first text column, and the first shown
// item by the two digits of its name. MemberModeTest runs the list in member mode on a recording
// shell, checks each view's command line, and checks that the screen comes back as it was after
// every view.
constexpr int kEsc = 27, kEnter = 13, kSpace = 32;

// The window of the selective-processing screen: T 9, L 58, W 12.
constexpr int kTop = 9, kLeft = 58, kWidth = 12;

struct Outcome {
  int index, rows, escapeFlag;
  std::string tags;
  // Stays 0 when no window row carries the highlight attribute, for example when the list drew
  // nothing.
  int barRow;       // window row under the bar (p), 0 when none
  int firstShown;   // the item on window row 1 (f)
};

struct PickListTest : ::testing::Test {
  testing::FrameRecorder device;
  Console console{device};
  DosFs fs{dos::Drives(dos::Drives::DriveMap{})};
  RecordingShell shell;
  App app{console, fs, shell};

  // Items "F01.ZIP" ... padded to 12 like ZIP list names.
  static std::vector<std::string> names(int n) {
    // Names run F01.ZIP, F02.ZIP and so on, so the two digits at fixed columns give the item
    // number for firstShown.
    std::vector<std::string> items;
    for (int i = 1; i <= n; ++i) {
      std::string name = (i < 10 ? "F0" : "F") + std::to_string(i) + ".ZIP";
      items.push_back(name + std::string(12 - name.size(), ' '));
    }
    return items;
  }

  // Keys typed at once, or each after a pause, so that the list is shown
  // waiting for it.
  void script(const std::vector<int>& keys, double pause = 0) {
    for (int key : keys) {
      // With a pause, each key arrives only after the list has waited for it, so a frame is
      // presented between keys.
      if (pause > 0) device.after(pause);
      if (key < 0) {
        device.extended(-key);
      } else {
        device.type(std::string(1, static_cast<char>(key)));
      }
    }
  }

  // Runs the list of n names with v rows on the keys, which must end it.
  Outcome run(int n, int v, const std::vector<int>& keys, std::string tags = "Y", int escapeFlag = 0) {
    std::vector<std::string> items = names(n);
    script(keys);
    // escapeFlag goes in as given so the tests can check whether PICKLIST overwrites it, and index
    // starts at -1 so a value left unset shows.
    Outcome out{-1, v, escapeFlag, std::move(tags), 0, 0};
    PICKLIST(app, kTop, kLeft, White, White, Magenta, 6, n, out.rows, kWidth, items, "", out.index, out.tags,
             out.escapeFlag, 0, "");
    EXPECT_EQ(device.pendingKeys(), 0u) << "the list ended before its last key";
    for (int row = 1; row <= out.rows; ++row) {
      // Column kLeft + 1 is the first cell inside the frame; only the bar's row has
      // kHighlightAttribute there.
      if (attrAt(console, kTop + row, kLeft + 1) == kHighlightAttribute) out.barRow = row;
    }
    // Columns kLeft + 3 and kLeft + 4 hold the two digits of the name on window row 1; F07.ZIP
    // there gives 7.
    out.firstShown = std::stoi(cellText(console, kTop + 1, kLeft + 3, kLeft + 4));
    return out;
  }
};

TEST_F(PickListTest, KeysMoveTheBarAndTheWindowAsStated) {
  struct Case {
    const char* what;
    int n, v;
    std::vector<int> keys;
    int index, rows, barRow, firstShown;
  };
  const Case cases[] = {
      {"one item: no move changes anything", 1, 12, {kDown, kUp, kHome, kEnd, kPageUp, kPageDown, kEnter}, 1, 1, 1, 1},
      {"five items in twelve rows", 5, 12, {kDown, kDown, kEnter}, 3, 5, 3, 1},
      {"five items: End", 5, 12, {kEnd, kEnter}, 5, 5, 5, 1},
      {"page down once", 30, 12, {kPageDown, kEnter}, 13, 12, 1, 13},
      {"page down twice stops at N - V + 1", 30, 12, {kPageDown, kPageDown, kEnter}, 19, 12, 1, 19},
      {"page down keeps the bar's row", 30, 12, {kDown, kDown, kPageDown, kEnter}, 15, 12, 3, 13},
      {"page down near the end", 30, 12, {kDown, kDown, kPageDown, kPageDown, kEnter}, 21, 12, 3, 19},
      {"page up from the last page", 30, 12, {kEnd, kPageUp, kEnter}, 18, 12, 12, 7},
      {"page up on the first page", 30, 12, {kDown, kPageUp, kEnter}, 2, 12, 2, 1},
      {"down on the last row scrolls", 30, 12, std::vector<int>(12, kDown), 13, 12, 12, 2},
      {"up on the first row scrolls back", 30, 12, {kPageDown, kUp, kEnter}, 12, 12, 1, 12},
      {"up on the first item", 30, 12, {kUp, kEnter}, 1, 12, 1, 1},
      {"down on the last item", 30, 12, {kEnd, kDown, kEnter}, 30, 12, 12, 19},
      {"home", 30, 12, {kEnd, kHome, kEnter}, 1, 12, 1, 1},
      {"one-character keys are ignored, 'P' and 'H' too", 30, 12, {'P', 'H', 'a', '2', kDown, kEnter}, 2, 12, 2, 1},
      {"other extended keys are ignored", 30, 12, {-59, -77, -75, kDown, kEnter}, 2, 12, 2, 1},
      {"extended 13 is Enter", 30, 12, {kDown, -13}, 2, 12, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console.cells().fill(0);
    std::vector<int> keys = c.keys;
    // Each run must end on Enter, either plain 13 or extended 13, so one is added when a case does
    // not end on it.
    if (keys.back() != kEnter && keys.back() != -13) keys.push_back(kEnter);
    const Outcome out = run(c.n, c.v, keys);
    EXPECT_EQ(out.index, c.index);
    EXPECT_EQ(out.rows, c.rows);
    EXPECT_EQ(out.barRow, c.barRow);
    EXPECT_EQ(out.firstShown, c.firstShown);
    EXPECT_EQ(out.escapeFlag, 0);
    // Tags coming in as "Y" allow tagging, and with no Space pressed they come back as one '0' per
    // item.
    EXPECT_EQ(out.tags, std::string(static_cast<std::size_t>(c.n), '0'));
  }
}

TEST_F(PickListTest, TagsEscapeAndEnter) {
  struct Case {
    const char* what;
    std::string tagsIn;
    std::vector<int> keys;
    int index, escapeFlag;
    std::string tags;
  };
  const Case cases[] = {
      {"space tags and leaves the bar", "Y", {kDown, kSpace, kDown, kDown, kSpace, kEnter}, 4, 7, "0101000000"},
      {"a second space untags", "y", {kSpace, kSpace, kEnter}, 1, 7, "0000000000"},
      {"tags N: space does nothing", "N", {kSpace, kDown, kSpace, kEnter}, 2, 7, "0000000000"},
      {"anything but Y forbids tagging", "YES", {kSpace, kEnter}, 1, 7, "0000000000"},
      {"extended 32 is space", "Y", {-32, kEnter}, 1, 7, "1000000000"},
      {"Escape sets the flag and keeps the tags", "Y", {kDown, kSpace, kDown, kEsc}, 3, 1, "0100000000"},
      {"extended 27 is Escape", "Y", {kEnd, -27}, 10, 1, "0000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome out = run(10, 12, c.keys, c.tagsIn, 7);  // 7: "as the caller set it"
    EXPECT_EQ(out.index, c.index);
    EXPECT_EQ(out.escapeFlag, c.escapeFlag);
    EXPECT_EQ(out.tags, c.tags);
    // Ten items fit in twelve rows, so the window never scrolls and the bar's row equals the
    // returned index.
    EXPECT_EQ(out.barRow, c.index);
  }
  // Every entry starts with nothing tagged, whatever the tags came in as.
  EXPECT_EQ(run(10, 12, {kEnter}, "1111111111").tags, "0000000000");
}

TEST_F(PickListTest, ItemLinesShowMarkBarAndIndicator) {
  std::vector<std::string> items = names(30);
  script({kDown, kSpace, kDown, kDown, kDown, kSpace, kEnter});
  int rows = 12, index = 0, escapeFlag = 0;
  std::string tags = "Y";
  PICKLIST(app, kTop, kLeft, White, White, Magenta, 6, 30, rows, kWidth, items, "", index, tags, escapeFlag, 0, "");

  // Frame rows 9-22, columns 58-75; divider in column 73, indicator in 74.
  EXPECT_EQ(cellText(console, 9, 58, 75), "\xD5" + std::string(14, '\xCD') + "\xD1\xCD\xB8");
  EXPECT_EQ(cellText(console, 22, 58, 75), "\xD4" + std::string(14, '\xCD') + "\xCF\xCD\xBE");
  EXPECT_EQ(cellText(console, 10, 58, 75), "\xB3 F01.ZIP      \xB3 \xB3");
  // The tagged item shows the mark character in the first column inside the frame, and the
  // indicator in column 74 sits on row 2 because the bar is on item 5.
  EXPECT_EQ(cellText(console, 11, 58, 75), "\xB3\x10" "F02.ZIP      \xB3\x12\xB3");  // item 5: row 2
  EXPECT_EQ(cellText(console, 14, 58, 75), "\xB3\x10" "F05.ZIP      \xB3 \xB3");
  for (int column = 59; column <= 72; ++column) {
    // The bar's row is drawn in 112, 0x70, and the other item rows in the window colours, white on
    // magenta, 0x5F.
    EXPECT_EQ(attrAt(console, 14, column), 112) << column;
    EXPECT_EQ(attrAt(console, 11, column), 0x5F) << column;
  }
  EXPECT_EQ(attrAt(console, 11, 74), 0x5F);
  EXPECT_EQ(attrAt(console, 23, 57), 1);  // the shadow
  EXPECT_EQ(cellChar(console.cellAt(23, 57)), 0xB0);
}

TEST_F(PickListTest, IndicatorFollowsTheSinglePrecisionFormula) {
  // N = 30, V = 12: items 1-3 on row 1, 4-6 on row 2, 7 on row 3, 30 on 12.
  const int expected[] = {0, 1, 1, 1, 2, 2, 2, 3};
  // Worked from the comment above: with 30 items in 12 rows each row stands for 2.5 items, so item
  // 4 gives 4 / 2.5 + 0.5 = 2.1 and lands on row 2. Item 1 gives 0.9 and still lands on row 1.
  for (int c = 1; c <= 7; ++c) EXPECT_EQ(indicatorRow(c, 30, 12), expected[c]) << c;
  EXPECT_EQ(indicatorRow(30, 30, 12), 12);
  EXPECT_EQ(indicatorRow(1, 1, 1), 1);
  EXPECT_EQ(indicatorRow(5, 5, 5), 5);
  for (int n = 2; n <= 255; ++n) {
    // For every count up to 255 and every row count up to 12, the last item's indicator never
    // falls below the window's last row.
    for (int v = 1; v <= 12 && v <= n; ++v) ASSERT_LE(indicatorRow(n, n, v), v) << n << "/" << v;
  }
  EXPECT_EQ(indicatorChar(1, 1), '\x08');
  // A single item gets a character of its own, and in a longer list the first, a middle and the
  // last item each get a different one.
  EXPECT_EQ(indicatorChar(1, 30), '\x19');
  EXPECT_EQ(indicatorChar(15, 30), '\x12');
  EXPECT_EQ(indicatorChar(30, 30), '\x18');
  struct Style { int frame, divider; };
  for (Style s : {Style{1, 5}, Style{5, 5}, Style{2, 7}, Style{6, 7}, Style{3, 6}, Style{7, 6}, Style{4, 8}, Style{8, 8}}) {
    // Frame styles 1 to 4 and 5 to 8 map to the same divider styles, so style s and s + 4 share a
    // divider.
    EXPECT_EQ(dividerStyle(s.frame), s.divider) << s.frame;
  }
}

TEST_F(PickListTest, DownOnTheLastRowScrollsTheRowsByOneLine) {
  std::vector<std::string> items = names(30);
  // Eleven Downs take the bar from row 1 to row 12; the twelfth, queued next, is the one that
  // scrolls.
  script(std::vector<int>(11, kDown));
  script({kDown, kEnter});
  int rows = 12, index = 0, escapeFlag = 0;
  std::string tags = "Y";
  PICKLIST(app, kTop, kLeft, White, White, Magenta, 6, 30, rows, kWidth, items, "", index, tags, escapeFlag, 0, "");
  EXPECT_EQ(index, 13);
  // Items 2-13 on rows 10-21: item 12 moved up in normal colours, item 13 new
  // on the last row under the bar.
  EXPECT_EQ(cellText(console, 10, 59, 72), " F02.ZIP      ");
  EXPECT_EQ(cellText(console, 20, 59, 72), " F12.ZIP      ");
  EXPECT_EQ(cellText(console, 21, 59, 72), " F13.ZIP      ");
  for (int column = 59; column <= 72; ++column) {
    EXPECT_EQ(attrAt(console, 20, column), 0x5F) << column;
    // After the scroll, item 12 is redrawn one row up in the window colours, and item 13 comes in
    // on row 21 under the bar.
    EXPECT_EQ(attrAt(console, 21, column), 112) << column;
  }
  EXPECT_EQ(cellText(console, 21, 73, 75), "\xB3 \xB3");
  // 13 / 2.5 + 0.5 = 5.7 gives row 5, window row 14, for the indicator after the scroll.
  EXPECT_EQ(cellText(console, 14, 73, 75), "\xB3\x12\xB3");  // 13 / 2.5 + 0.5: row 5
  EXPECT_EQ(cellText(console, 9, 58, 75), "\xD5" + std::string(14, '\xCD') + "\xD1\xCD\xB8");
  EXPECT_EQ(cellText(console, 22, 58, 75), "\xD4" + std::string(14, '\xCD') + "\xCF\xCD\xBE");
}

TEST_F(PickListTest, AnEmptyListReturnsAtOnceAndACountPastTheItemsIsCut) {
  std::vector<std::string> items;
  console.cells().fill(makeCell('x', 7));
  const Cells before = console.cells();
  int rows = 12, index = 99, escapeFlag = 0;
  std::string tags = "Y";
  // With 0 items PICKLIST returns index 0, empties the tags, leaves the flag, and draws nothing;
  // no keys are queued, so it reads none.
  PICKLIST(app, kTop, kLeft, White, White, Magenta, 6, 0, rows, kWidth, items, "", index, tags, escapeFlag, 0, "");
  EXPECT_EQ(index, 0);
  EXPECT_EQ(tags, "");
  EXPECT_EQ(escapeFlag, 0);
  EXPECT_EQ(console.cells(), before);
  // A negative count is handled like 0.
  PICKLIST(app, kTop, kLeft, White, White, Magenta, 6, -3, rows, kWidth, items, "", index, tags, escapeFlag, 0, "");
  EXPECT_EQ(index, 0);

  items = names(3);
  script({kEnd, kEnter});
  tags = "Y";
  // A count of 40 with 3 items is cut to 3, and rows, the tags and End all follow the cut count.
  PICKLIST(app, kTop, kLeft, White, White, Magenta, 6, 40, rows, kWidth, items, "", index, tags, escapeFlag, 0, "");
  EXPECT_EQ(index, 3);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(tags, "000");
}

// Member items as the Utilities menu builds them: 39 characters shown, the
// member's full name after them.
std::string memberItem(const std::string& shown, const std::string& fullName) {
  // The shown part is padded to 39 characters, so the full name always starts at index 39; a shown
  // part longer than 39 would make the padding length wrap.
  return shown + std::string(39 - shown.size(), ' ') + fullName;
}

struct MemberModeTest : PickListTest {
  std::vector<std::string> items;
  int rows = 10, index = 0, escapeFlag = 0;
  std::string tags = "Y";

  void runMembers(const std::vector<int>& keys, double pause = 0) {
    script(keys, pause);
    // kMemberMode with the archive path makes Enter view the item's member instead of ending the
    // list; only Escape ends it here.
    PICKLIST(app, 10, 4, White, Black, Cyan, 6, static_cast<int>(items.size()), rows, 38, items, " Title", index,
             tags, escapeFlag, kMemberMode, "C:\\FILES\\GAME.ZIP");
  }
};

TEST_F(MemberModeTest, EnterViewsTheMemberAndTheScreenComesBackCellForCell) {
  const std::vector<std::string> members = {"README.TXT", "a b.txt", "-t.txt", "\"q\".txt", "$(touch X).txt",
                                            "DOCS/LONGER NAME THAN THIRTY-NINE CHARACTERS.TXT"};
  for (const std::string& member : members) items.push_back(memberItem(member.substr(0, 12), member));
  console.setColours(Yellow, Blue);
  console.clearScreen();
  std::vector<Cells> during;
  // Like the host shell's interactive run, the screen is shown before and
  // after the program.
  shell.onRun([&](const std::string&, bool) {
    during.push_back(console.cells());
    console.present();
    console.setColours(Red, Green);
    console.printLine("text the view leaves behind");
    console.present();
    // The view returns 1, and the list still goes on to the next key.
    return 1;
  });
  std::vector<int> keys;
  // For each member, Space tags it, Enter views it, and Down moves to the next; Escape ends the
  // list after the last one.
  for (std::size_t i = 0; i < members.size(); ++i) keys.insert(keys.end(), {kSpace, kEnter, kDown});
  keys.push_back(kEsc);
  runMembers(keys, 0.5);

  ASSERT_EQ(shell.calls().size(), members.size());
  // Names with blanks, quotes or $ are wrapped in double quotes with inner quotes doubled, and
  // README.TXT and -t.txt stay bare.
  const std::vector<std::string> expected = {
      "PKUNZIP -cm C:\\FILES\\GAME.ZIP README.TXT",
      "PKUNZIP -cm C:\\FILES\\GAME.ZIP \"a b.txt\"",
      "PKUNZIP -cm C:\\FILES\\GAME.ZIP -t.txt",
      "PKUNZIP -cm C:\\FILES\\GAME.ZIP \"\"\"q\"\".txt\"",
      "PKUNZIP -cm C:\\FILES\\GAME.ZIP \"$(touch X).txt\"",
      "PKUNZIP -cm C:\\FILES\\GAME.ZIP \"DOCS/LONGER NAME THAN THIRTY-NINE CHARACTERS.TXT\"",
  };
  const Cells cleared = [] {
    Cells cells;
    cells.fill(makeCell(' ', 0x0F));
    return cells;
  }();
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(shell.calls()[i].commandLine, expected[i]);
    EXPECT_TRUE(shell.calls()[i].interactive);
    EXPECT_EQ(during[i], cleared) << "the view runs on a screen cleared to white on black";
  }
  // Each view: the list before it, the cleared screen, what the view left,
  // and then the list again exactly as it was, tag and bar included.
  int views = 0;
  // Each view shows up as a cleared frame at k, with the list before it at k - 1, the view's own
  // text at k + 1, and the list redrawn at k + 2.
  for (std::size_t k = 1; k + 2 < device.frames.size(); ++k) {
    if (device.frames[k] != cleared) continue;
    ++views;
    EXPECT_EQ(device.frames[k + 2], device.frames[k - 1]) << "view " << views;
    EXPECT_NE(device.frames[k + 1], cleared);
  }
  EXPECT_EQ(views, 6);
  EXPECT_EQ(escapeFlag, 1);
  EXPECT_EQ(index, 6);
  EXPECT_EQ(tags, "111111");
  // After the run each item is cut to its first 39 characters, and the full name after them is
  // dropped.
  EXPECT_EQ(items[0], memberItem("README.TXT", "").substr(0, 39));  // cut to the shown part
  EXPECT_EQ(items[5], memberItem("DOCS/LONGER ", ""));
}

TEST_F(MemberModeTest, EnterIsIgnoredOnAScreenThatIsNot80By25) {
  items.push_back(memberItem("README.TXT", "README.TXT"));
  // Enter views a member only on an 80 by 25 screen; in any other mode it runs nothing, and Escape
  // still sets the flag.
  for (TextMode mode : {TextMode{40, 43}, TextMode{80, 43}, TextMode{40, 25}, TextMode{100, 40}, TextMode{79, 24}}) {
    device.setTextMode(mode);
    runMembers({kEnter, kEsc});
    EXPECT_TRUE(shell.calls().empty()) << mode.columns << "x" << mode.rows;
    EXPECT_EQ(escapeFlag, 1);
    escapeFlag = 0;
  }
  device.setTextMode({80, 25});
  // Back in 80 by 25, each of two Enters views the member once, so the shell records two calls.
  runMembers({kEnter, kEnter, kEsc});
  EXPECT_EQ(shell.calls().size(), 2u);
}

}  // namespace
}  // namespace qel
