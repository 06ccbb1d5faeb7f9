// The selective file processing screen: every cell of it with a short and a
// long list, and the selection it hands back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filelist/SelectFiles.h"
#include "state/App.h"
#include "support/ScreenProbe.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/shell/RecordingShell.h"

namespace qel {
namespace {

using testing::cellText;

constexpr int kDown = 80, kUp = 72, kPageDown = 81;

struct SelectFilesTest : ::testing::Test {
  testing::FrameRecorder device;
  Console console{device};
  DosFs fs{dos::Drives(dos::Drives::DriveMap{})};
  RecordingShell shell;
  App app{console, fs, shell};
  ZipList list;

  void fill(int n) {
    for (int i = 1; i <= n; ++i) {
      const std::string name = "GAME" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ZIP";
      list.names[static_cast<std::size_t>(i)] = name + std::string(12 - name.size(), ' ');
    }
    list.foundCount = n;
  }
  // Keys each typed after a pause, so that the screen is shown waiting for it.
  void keys(const std::vector<int>& script) {
    for (int key : script) {
      device.after(0.5);
      if (key > 255) {
        device.extended(key - 256);
      } else {
        device.type(std::string(1, static_cast<char>(key)));
      }
    }
  }
  static int ext(int scanCode) { return 256 + scanCode; }

  int select() { return SELECTFILES(app, list.names, list.foundCount, list.selection); }

  // The last screen that shows the whole selection screen: the one waiting
  // for the key that ended it.
  const Cells& lastFullScreen() const {
    const Cells* found = nullptr;
    for (const Cells& frame : device.frames) {
      if (cellText(frame, 5, 27, 53) == " Selective File Processing " &&
          cellText(frame, 23, 8, 46) == "will clear all previously tagged files.") {
        found = &frame;
      }
    }
    EXPECT_TRUE(found) << "the screen was never shown";
    return *found;
  }
};

// The screen as it must look, cell for cell, around a list of `rows` rows:
// the title bar as TITLEBAR draws it, the rest written out here.
struct ExpectedScreen {
  Cells cells{};
  void put(int row, int column, std::string_view text, int attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      cells[static_cast<std::size_t>(cellIndex(row, column) + static_cast<int>(i))] =
          makeCell(static_cast<unsigned char>(text[i]), static_cast<std::uint8_t>(attr));
    }
  }
  explicit ExpectedScreen(int rows) {
    ScriptDevice device;
    Console reference(device);
    reference.setColours(LightGrey, Blue);
    reference.clearScreen();
    TITLEBAR(reference);
    cells = reference.cells();
    put(5, 27, " Selective File Processing ", 0x0F);
    put(8, 8, "Valid Keys", 0x1E);
    put(9, 8, std::string(10, '\xC4'), 0x1E);
    const char* keyLines[][2] = {{"\x18", "             Move UP one file"},   {"\x19", "             Move DOWN one file"},
                                 {"PAGE UP", "       Move UP one page"},      {"PAGE DOWN", "     Move DOWN one page"},
                                 {"HOME", "          First file"},            {"END", "           Last file"},
                                 {"SPACE", "         Tag/Untag file"},        {"ENTER", "         Accept current selection"},
                                 {"ESC", "           Abort selection and exit"}};
    for (int i = 0; i < 9; ++i) {
      const std::string key = keyLines[i][0];
      put(11 + i, 8, key, 0x1C);
      put(11 + i, 8 + static_cast<int>(key.size()), keyLines[i][1], 0x17);
      EXPECT_EQ(8 + key.size() + std::string(keyLines[i][1]).find_first_not_of(' '), 22u);
    }
    put(21, 8, "Caution:", 0x1E);
    put(22, 8, "Exiting and re-entering the Selection screen", 0x17);
    put(23, 8, "will clear all previously tagged files.", 0x17);
    // The box: rows 9 to 9 + rows + 1, columns 58-75, white on magenta, its
    // shadow in column 57 and on the row below, blue on black.
    const int bottom = 9 + rows + 1;
    for (int row = 10; row <= bottom; ++row) put(row, 57, "\xB0", 0x01);
    put(bottom + 1, 57, std::string(17, '\xB0'), 0x01);
    put(9, 58, "\xD5" + std::string(14, '\xCD') + "\xD1\xCD\xB8", 0x5F);
    for (int row = 10; row < bottom; ++row) put(row, 58, "\xB3" + std::string(14, ' ') + "\xB3 \xB3", 0x5F);
    put(bottom, 58, "\xD4" + std::string(14, '\xCD') + "\xCF\xCD\xBE", 0x5F);
  }
  // Window row k (1-based) holds the item line, under the bar or not.
  void item(int k, std::string_view line, bool bar) { put(9 + k, 59, line, bar ? 112 : 0x5F); }
  void indicator(int k, char ch) { put(9 + k, 74, std::string(1, ch), 0x5F); }
};

::testing::AssertionResult sameCells(const Cells& got, const Cells& expected) {
  for (int at = 0; at < kCellCount; ++at) {
    if (got[static_cast<std::size_t>(at)] != expected[static_cast<std::size_t>(at)]) {
      return ::testing::AssertionFailure()
             << "cell (" << at / kColumns + 1 << ", " << at % kColumns + 1 << ") holds " << int(cellChar(got[at]))
             << "/" << int(cellAttr(got[at])) << ", expected " << int(cellChar(expected[at])) << "/"
             << int(cellAttr(expected[at]));
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(SelectFilesTest, FiveNamesFillABoxOfFiveRows) {
  fill(5);
  keys({'\r'});
  EXPECT_EQ(select(), 0);

  ExpectedScreen expected(5);
  for (int k = 1; k <= 5; ++k) expected.item(k, " GAME0" + std::to_string(k) + ".ZIP   ", k == 1);
  expected.indicator(1, '\x19');
  EXPECT_TRUE(sameCells(lastFullScreen(), expected.cells));
  // Left through a wipe to white on black.
  for (int at = 0; at < kCellCount; ++at) ASSERT_EQ(console.cells()[static_cast<std::size_t>(at)], makeCell(' ', 0x0F));
}

TEST_F(SelectFilesTest, ThirtyNamesAfterMovesAndTags) {
  fill(30);
  std::vector<int> script(13, ext(kDown));  // item 14, the window from item 3
  script.insert(script.end(), {' ', ext(kUp), ext(kUp), ext(kUp), ' ', ext(kDown), '\r'});
  keys(script);
  EXPECT_EQ(select(), 2);
  EXPECT_EQ(list.selection[1], "GAME11.ZIP  ");
  EXPECT_EQ(list.selection[2], "GAME14.ZIP  ");

  ExpectedScreen expected(12);
  for (int k = 1; k <= 12; ++k) {
    const int i = k + 2;
    const std::string mark = (i == 11 || i == 14) ? "\x10" : " ";
    expected.item(k, mark + "GAME" + (i < 10 ? "0" : "") + std::to_string(i) + ".ZIP   ", i == 12);
  }
  expected.indicator(5, '\x12');  // item 12 of 30 in 12 rows: 12 / 2.5 + 0.5
  EXPECT_TRUE(sameCells(lastFullScreen(), expected.cells));
}

TEST_F(SelectFilesTest, TheSelectionHandedBack) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int count;
    std::vector<std::string> selected;
  };
  const Case cases[] = {
      {"three of ten, in list order", {ext(kDown), ' ', ext(79), ' ', ext(kUp), ext(kUp), ext(kUp), ' ', '\r'}, 3,
       {"GAME02.ZIP  ", "GAME07.ZIP  ", "GAME10.ZIP  "}},
      {"nothing tagged", {ext(kDown), '\r'}, 0, {}},
      {"tagged, then Escape", {' ', ext(kDown), ' ', 27}, 0, {}},
      {"tagged and untagged again", {ext(kPageDown), ' ', ' ', '\r'}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list = {};
    fill(10);
    list.selection[1] = "OLD.ZIP     ";
    keys(c.keys);
    EXPECT_EQ(select(), c.count);
    for (std::size_t i = 0; i < c.selected.size(); ++i) EXPECT_EQ(list.selection[i + 1], c.selected[i]);
    if (c.selected.empty()) {
      EXPECT_EQ(list.selection[1], "OLD.ZIP     ") << "nothing copied";
    }
    EXPECT_EQ(device.pendingKeys(), 0u);
  }
}

}  // namespace
}  // namespace qel
