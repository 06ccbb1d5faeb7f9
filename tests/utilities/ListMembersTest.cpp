// LISTMEMBERS on listing texts: the records cut at their columns, the full
// names beside them, the closing lines dropped, listings that give nothing,
// and the listing file run, read and deleted on the recording shell.
#include <gtest/gtest.h>

#include "support/AppOnDrives.h"
#include "utilities/ListMembers.h"

namespace qel {
namespace {

// A member line as PKZIP -vb writes it: length in columns 1-7, date 31-38,
// time 41-45, the name from column 48.
std::string memberLine(const std::string& length, const std::string& name, const std::string& date = "03-15-93",
                       const std::string& time = "12:00") {
  // The line is 47 blanks so the name begins at index 47, column 48; each replace below writes at
  // a zero-based index one less than its column.
  std::string line(47, ' ');
  // Right-aligns the length so its last digit lands in column 7: "1234" starts at index 7 - 4 = 3,
  // and a seven-digit length fills columns 1-7 exactly.
  line.replace(7 - length.size(), length.size(), length);
  line.replace(9, 6, "Stored");
  line.replace(30, date.size(), date);
  line.replace(40, time.size(), time);
  return line + name;
}

// The header ends with a separator of one blank and six hyphens at the start of the line; the
// indented form in the last listing case does not count as one.
const std::string kHeader = "Archive: C:\\FILES\\GAME.ZIP\n\n Length  Method    Size Ratio Date      Time   Name\n"
                            " ------  ------ ------- ----  --------  -----  ----\n";
// The closing is two lines, the same separator form and a totals line, and they are dropped from
// the members.
const std::string kClosing = " ------         -------  ---                   -------\n   1234            1234   0%                   1 file\n";

// With no members the header's separator is followed only by the two closing lines, which the
// parser reports as "the archive holds no members".
std::string listing(const std::vector<std::string>& members) {
  std::string text = kHeader;
  for (const std::string& line : members) text += line + "\n";
  return text + kClosing;
}

TEST(ListMembers, RecordsAreCutAtTheirColumns) {
  struct Case {
    const char* what;
    std::string line, record;
  };
  // Each record is 49 columns for README.TXT: base name in 1-14 (cut to 12 characters), length in
  // 15-23, date 24-31, time 34-38, then column 39 holding a blank, or the diamond when the name
  // has a folder, then the full name from column 40.
  const Case cases[] = {
      {"README.TXT: the 49-character record", memberLine("1234", "README.TXT"),
       "README.TXT    1234     03-15-93  12:00 README.TXT"},
      {"a member in a folder: the diamond in column 39", memberLine("4000", "DOCS/MANUAL.DOC"),
       "MANUAL.DOC    4000     03-15-93  12:00\x04" "DOCS/MANUAL.DOC"},
      {"a base name longer than 12 characters", memberLine("7", "src/A-VERY-LONG-NAME.TXT"),
       "A-VERY-LONG-  7        03-15-93  12:00\x04" "src/A-VERY-LONG-NAME.TXT"},
      {"seven digits of length", memberLine("1234567", "BIG.DAT"), "BIG.DAT       1234567  03-15-93  12:00 BIG.DAT"},
      {"blanks and a trailing blank kept in the name", memberLine("1", "My Docs/a b.txt "),
       "a b.txt       1        03-15-93  12:00\x04My Docs/a b.txt "},
      // A folder's own entry shows by its folder name with the diamond.
      {"a folder entry", memberLine("0", "DOCS/"), "DOCS          0        03-15-93  12:00\x04" "DOCS/"},
      {"a folder entry in a folder", memberLine("0", "SRC/UTIL/"),
       "UTIL          0        03-15-93  12:00\x04" "SRC/UTIL/"},
      {"a closing line: no name, a length of hyphens", " ------         -------",
       std::string(14, ' ') + "------" + std::string(19, ' ')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(memberRecord(c.line), c.record) << c.what;
    // The width is checked on its own because trailing blanks, as in the closing-line record of 39
    // columns, are hard to see in a string diff.
    EXPECT_EQ(memberRecord(c.line).size(), c.record.size()) << c.what;
  }
  // 39 fixed columns plus the 10 characters of README.TXT make 49.
  EXPECT_EQ(memberRecord(memberLine("1234", "README.TXT")).size(), 49u);
  EXPECT_EQ(kMemberHeading, "Filename\xCD\xCD\xCD\xCD\xCDSize\xCD\xCD\xCD\xCD\xCD" "Date\xCD\xCD\xCD\xCD\xCD\xCDTime");
  // "Size", "Date" and "Time" stand over record columns 15, 24 and 34: the
  // title starts one column right of the records' first column.
  EXPECT_EQ(kMemberHeading.find("Size") + 2, 15u);
  // "Filename" and five fill bytes put "Size" at index 13, and 13 + 2 = 15; "Date" follows four
  // more and five fill bytes at index 22, giving 24.
  EXPECT_EQ(kMemberHeading.find("Date") + 2, 24u);
  EXPECT_EQ(kMemberHeading.find("Time") + 2, 34u);
}

TEST(ListMembers, ListingsGiveTheirMembersOrSayWhyNot) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::string problem;
  };
  // Per these cases a listing with no separator at all has "no member lines", while a separator
  // followed by fewer than three lines, a member and the two closing lines, means "the archive
  // holds no members".
  const Case cases[] = {
      {"one member: three lines after the separator", listing({memberLine("1234", "README.TXT")}), {"README.TXT"}, ""},
      {"several, in listing order",
       listing({memberLine("1", "B.TXT"), memberLine("2", "DOCS/A.DOC"), memberLine("3", "-x.txt")}),
       {"B.TXT", "DOCS/A.DOC", "-x.txt"},
       ""},
      {"CR LF lines", "x\r\n ------\r\n" + memberLine("5", "A.TXT") + "\r\n ------\r\n   5 1 file\r\n", {"A.TXT"}, ""},
      {"no separator", "PKZIP: GAME.ZIP: not a ZIP archive\n", {}, "the listing has no member lines"},
      {"an empty file", "", {}, "the listing has no member lines"},
      {"no members", listing({}), {}, "the archive holds no members"},
      {"fewer than two lines after the separator", kHeader + " ------\n", {}, "the archive holds no members"},
      {"the separator must start the line", "  ------\n" + memberLine("1", "A") + "\n-\n-\n", {}, "the listing has no member lines"},
  };
  for (const Case& c : cases) {
    // The CR LF case shows that separators still match and names come back without the carriage
    // return.
    const MemberListing got = parseMemberListing(c.text);
    EXPECT_EQ(got.names, c.names) << c.what;
    // Records and names must stay in step, one record per name.
    EXPECT_EQ(got.records.size(), c.names.size()) << c.what;
    EXPECT_EQ(got.problem, c.problem) << c.what;
  }
}

// The old table's 300 slots are no limit: every member is listed, up to the
// most PKUNZIP shows.
TEST(ListMembers, LargeArchivesAreListedWhole) {
  // 301 is one past the old table's 300 slots; the larger counts are compared against kMaxMembers,
  // whichever is smaller.
  for (int members : {301, 10000, 10001}) {
    std::vector<std::string> lines;
    for (int i = 1; i <= members; ++i) lines.push_back(memberLine("1", "F" + std::to_string(i) + ".TXT"));
    const MemberListing got = parseMemberListing(listing(lines));
    const auto expected = static_cast<std::size_t>(std::min(members, kMaxMembers));
    ASSERT_EQ(got.names.size(), expected) << members;
    EXPECT_EQ(got.names.back(), "F" + std::to_string(expected) + ".TXT");
    // Index 300 is the 301st member, the first that the old table had no slot for.
    EXPECT_EQ(got.records[300].substr(0, 8), "F301.TXT");
  }
}

struct ListMembersRun : testing::AppOnDrives {
  // Making C:\FILES current puts the relative QELZIP.LIS of the command line under c/FILES.
  ListMembersRun() {
    dir("c/FILES");
    int error = -1;
    CHANGEDIR(fs, "C:\\FILES", error);
  }
};

TEST_F(ListMembersRun, RunsPkzipReadsTheListingAndDeletesIt) {
  // The callback plays PKZIP: it writes the listing file the command's redirection would have
  // made.
  shell.onRun([this](const std::string&, bool) {
    file("c/FILES/QELZIP.LIS", listing({memberLine("10", "README.TXT"), memberLine("20", "DOCS/MANUAL.DOC")}));
    return 0;
  });
  const MemberListing got = LISTMEMBERS(app, "C:\\FILES\\GAME.ZIP");
  EXPECT_EQ(shell.commandLines(), std::vector<std::string>{"PKZIP -vb C:\\FILES\\GAME.ZIP > QELZIP.LIS"});
  EXPECT_FALSE(shell.calls()[0].interactive);
  EXPECT_EQ(got.names, (std::vector<std::string>{"README.TXT", "DOCS/MANUAL.DOC"}));
  EXPECT_EQ(got.problem, "");
  // The listing file is gone once LISTMEMBERS returns.
  EXPECT_FALSE(std::filesystem::exists(c / "FILES" / "QELZIP.LIS"));
}

TEST_F(ListMembersRun, AFailedListingGivesPkzipsOwnWordsAndLeavesTheScreen) {
  console.setColours(White, Blue);
  console.moveCursor(9, 1);
  // One cell is set to a known value so that any repaint of the screen would show in the
  // comparison with before.
  console.cells()[cellIndex(24, 1)] = makeCell(' ', 0x0F);
  const Cells before = console.cells();
  shell.onRun([this](const std::string&, bool) {
    // An empty listing and a status of 1: the problem is taken from PKZIP's own output line, not
    // the listing text.
    file("c/FILES/QELZIP.LIS", "");
    shell.write("PKZIP: C:\\FILES\\GAME.ZIP: not a ZIP archive\n");
    return 1;
  });
  const MemberListing got = LISTMEMBERS(app, "C:\\FILES\\GAME.ZIP");
  EXPECT_EQ(got.problem, "PKZIP: C:\\FILES\\GAME.ZIP: not a ZIP archive");
  EXPECT_TRUE(got.names.empty());
  EXPECT_EQ(console.cells(), before);
  EXPECT_EQ(console.cursor().row, 9);
  EXPECT_EQ(console.attribute(), makeAttribute(White, Blue));
  EXPECT_FALSE(std::filesystem::exists(c / "FILES" / "QELZIP.LIS"));

  // With no listing file and no output, the problem falls back to the unreadable-file message.
  shell.onRun([](const std::string&, bool) { return 0; });  // wrote no file at all
  EXPECT_EQ(LISTMEMBERS(app, "C:\\FILES\\GAME.ZIP").problem, "the listing file could not be read");

  // PKZIP writes UTF-8; the frame shows CP437. Its last own line is the one
  // that says why, after a warning.
  shell.onRun([this](const std::string&, bool) {
    // Only the last of PKZIP's own lines is kept, and its UTF-8 pair must come back as the single
    // CP437 byte the caller passed in the archive name.
    shell.write("PKZIP: warning: no board name\nPKZIP: C:\\FILES\\\xC3\x84RGER.ZIP: not a ZIP archive\n");
    return 1;
  });
  EXPECT_EQ(LISTMEMBERS(app, "C:\\FILES\\\x8ERGER.ZIP").problem, "PKZIP: C:\\FILES\\\x8ERGER.ZIP: not a ZIP archive");
  // A failure with no output at all also gives the unreadable-file message.
  shell.onRun([](const std::string&, bool) { return 1; });  // failed without a word
  EXPECT_EQ(LISTMEMBERS(app, "C:\\FILES\\GAME.ZIP").problem, "the listing file could not be read");
  // After all four runs the screen is still exactly as it was before the first.
  EXPECT_EQ(console.cells(), before);
}

}  // namespace
}  // namespace qel
