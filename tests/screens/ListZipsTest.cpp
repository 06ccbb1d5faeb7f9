// The ZIP file list display: fields, pages and the prompt line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screens/ListZips.h"
#include "support/AppOnDrives.h"

namespace qel {
namespace {

using testing::cellText;
using testing::showsAt;

// Each rule is 70 cells wide: a corner, 68 line cells and a corner. That matches the five 14-cell
// name fields of a list row.
const std::string kRuleTop = "\xDA" + std::string(68, '\xC4') + "\xBF";
const std::string kRuleBottom = "\xC0" + std::string(68, '\xC4') + "\xD9";

// Names N0001.ZIP, N0002.ZIP, ... padded to 12 characters.
ZipList::Slots numberedNames(int count) {
  ZipList::Slots names;
  // Slots are written from index 1 up to count, so index 0 is never touched. For i = 7 the name is
  // N0007.ZIP plus three spaces, 12 characters in all.
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%04d.ZIP", i);
    names[static_cast<std::size_t>(i)] = std::string(name) + "   ";
  }
  return names;
}

class ListZipsTest : public testing::AppOnDrives {
 protected:
  // Lists count names, one key per page arriving later, and returns the
  // screens shown while each key was awaited.
  std::vector<Cells> listPages(int count, int pages) {
    // One Escape is queued per expected page, each arriving later, so every page is recorded while
    // its key is awaited.
    for (int i = 0; i < pages; ++i) device.after(1).type("\x1b");
    LISTZIPS(app, "C:\\BBS", numberedNames(count), count);
    // No key is left unread, so the listing consumed every page key that was queued.
    EXPECT_EQ(device.pendingKeys(), 0u);
    std::vector<Cells> shown;
    // Only frames whose row 1 starts with the list header count as pages; any other frame the
    // device recorded is dropped.
    for (const Cells& frame : device.frames) {
      if (cellText(frame, 1, 1, 21) == "  Current Directory: ") shown.push_back(frame);
    }
    return shown;
  }

  // Both variants fill columns 1 to 27: either 18 cells of spaces and More.... followed by 9
  // cells, or 27 cells at once. Either way the key text starts at column 28 and the closing mark
  // at 43.
  static void expectPrompt(const Cells& page, int row, bool more) {
    if (more) {
      EXPECT_TRUE(showsAt(page, row, 1, std::string(10, ' ') + "More....", 0x09));
      EXPECT_TRUE(showsAt(page, row, 19, std::string(7, ' ') + "\xAF ", 0x8F));
    } else {
      EXPECT_TRUE(showsAt(page, row, 1, std::string(25, ' ') + "\xAF ", 0x8F));
    }
    EXPECT_TRUE(showsAt(page, row, 28, " Press Any Key ", 0x0C));
    EXPECT_TRUE(showsAt(page, row, 43, " \xAE", 0x8F));
  }
};

TEST_F(ListZipsTest, SeventyOneNamesTakeTwoPages) {
  // Rows 5 to 18 hold five names each, 70 in all, so the 71st name goes alone to the second page.
  const auto pages = listPages(71, 2);
  ASSERT_EQ(pages.size(), 2u);
  const Cells& first = pages[0];
  EXPECT_TRUE(showsAt(first, 1, 1, "  Current Directory: ", 0x0F));
  EXPECT_TRUE(showsAt(first, 1, 22, "\xB0\xB1\xB2\xDB", 0x01));
  EXPECT_TRUE(showsAt(first, 1, 26, "C:\\BBS", 0x1E));
  EXPECT_TRUE(showsAt(first, 1, 32, "\xDB\xB2\xB1\xB0", 0x01));
  EXPECT_TRUE(showsAt(first, 2, 1, std::string(80, ' '), 0x0F));
  EXPECT_TRUE(showsAt(first, 3, 1, kRuleTop, 0x08));
  EXPECT_TRUE(showsAt(first, 4, 1, kRuleBottom, 0x08));
  // Each field is a space, the 12-cell listed name and a space. Five fields make 70 cells, padded
  // with 10 spaces to 80.
  EXPECT_TRUE(showsAt(first, 5, 1,
                      " N0001   .ZIP  N0002   .ZIP  N0003   .ZIP  N0004   .ZIP  N0005   .ZIP " + std::string(10, ' '),
                      0x0F));
  EXPECT_EQ(cellText(first, 18, 1, 70),
            " N0066   .ZIP  N0067   .ZIP  N0068   .ZIP  N0069   .ZIP  N0070   .ZIP ");
  EXPECT_TRUE(showsAt(first, 19, 1, kRuleTop, 0x08));
  EXPECT_TRUE(showsAt(first, 20, 1, kRuleBottom, 0x08));
  EXPECT_TRUE(showsAt(first, 21, 1, std::string(80, ' '), 0x0F));
  expectPrompt(first, 22, true);

  const Cells& second = pages[1];
  EXPECT_TRUE(showsAt(second, 5, 1, " N0071   .ZIP" + std::string(67, ' '), 0x0F));
  EXPECT_TRUE(showsAt(second, 6, 1, kRuleTop, 0x08));
  EXPECT_TRUE(showsAt(second, 7, 1, kRuleBottom, 0x08));
  // One name fills row 5, the rules follow at 6 and 7, and the prompt comes at row 9.
  expectPrompt(second, 9, false);
}

TEST_F(ListZipsTest, PagesAndPromptRowFollowTheCount) {
  struct Case {
    int count;
    int pages;
    int lastPromptRow;
  };
  // A full last row needs no extra line break; a partial one ends its row.
  for (const Case& c : {Case{0, 1, 8}, Case{10, 1, 10}, Case{12, 1, 11}, Case{70, 1, 22}, Case{141, 3, 9}}) {
    // The fixture and its device stay the same across the loop, so old frames are cleared to keep
    // each case's pages apart.
    device.frames.clear();
    const auto pages = listPages(c.count, c.pages);
    ASSERT_EQ(static_cast<int>(pages.size()), c.pages) << c.count;
    for (int page = 0; page + 1 < c.pages; ++page) expectPrompt(pages[static_cast<std::size_t>(page)], 22, true);
    expectPrompt(pages.back(), c.lastPromptRow, false);
    // The top rule sits three rows above the prompt. 10 names fill rows 5 and 6 exactly, giving
    // rule 7 and prompt 10; 12 names leave row 7 partial, giving rule 8 and prompt 11.
    EXPECT_TRUE(showsAt(pages.back(), c.lastPromptRow - 3, 1, kRuleTop, 0x08)) << c.count;
  }
}

TEST(ListedName, LinesUpTheExtensions) {
  // The base name is padded to eight cells before the dot, so every extension starts at the ninth
  // cell; a full 8.3 name comes back unchanged.
  EXPECT_EQ(listedName("A.ZIP       "), "A       .ZIP");
  EXPECT_EQ(listedName("ABCDEFGH.ZIP"), "ABCDEFGH.ZIP");
  EXPECT_EQ(listedName("GAME-1.ZIP  "), "GAME-1  .ZIP");
}

}  // namespace
}  // namespace qel
