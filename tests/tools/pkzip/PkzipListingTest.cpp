// PKZIP -vb read back the way QEL's member listing reads it: skip to the
// first line beginning " ------", take every later line but the last two,
// and cut each at fixed columns.
#include "tools/ToolFixture.h"
#include "zip/archive/Listing.h"

namespace qel::ziptest {
namespace {

// One parsed listing row, kept as raw column text; the defaulted equality lets EXPECT_EQ compare
// whole vectors of rows field by field.
struct Listed {
  std::string size, date, time, name;
  bool operator==(const Listed&) const = default;
};

// Columns are 1-based and inclusive, so field(line, 31, 38) is substr(30, 8); a line shorter than
// the first column gives an empty string, and substr clips a line that ends inside the field.
std::string field(const std::string& line, std::size_t first, std::size_t last) {
  if (line.size() < first) return "";
  return line.substr(first - 1, last - first + 1);
}

// Lines are split on '\n'; a trailing newline adds no empty line, and a last line without one is
// still kept.
std::vector<Listed> parseByColumns(const std::string& listing) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < listing.size()) {
    const std::size_t end = listing.find('\n', start);
    lines.push_back(listing.substr(start, end - start));
    // When no newline is left, end is npos, so the substr above runs to the end of the text and
    // the loop stops here.
    start = end == std::string::npos ? listing.size() : end + 1;
  }
  // rfind(..., 0) only matches at position 0, so this is a starts-with test; with no dashed line,
  // at reaches lines.size(), no rows are taken and the EXPECT_LE below fails.
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind(" ------", 0) != 0) ++at;
  std::vector<Listed> members;
  // The condition i + 2 < size leaves out the last two lines, the totals trailer.
  for (std::size_t i = at + 1; i + 2 < lines.size(); ++i) {
    std::string size = field(lines[i], 1, 7);
    // The size is right-aligned in columns 1 to 7; an all-blank field makes find_first_not_of
    // return npos, and erase then empties it.
    size.erase(0, size.find_first_not_of(' '));
    // The name runs from column 48 to the end of the line, so names with spaces stay whole.
    members.push_back({size, field(lines[i], 31, 38), field(lines[i], 41, 45), lines[i].size() >= 48 ? lines[i].substr(47) : ""});
  }
  // Requires the dashed line plus at least two lines after it, so a listing cut short is reported
  // together with its text.
  EXPECT_LE(at + 3, lines.size()) << listing;
  return members;
}

// Prints size|MM-DD-YY|HH:MM|name for each member as Python's zipfile reads it, with a two-digit
// year, to match the listing's columns.
constexpr const char* kExpected = R"(
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    y, mo, d, h, mi, s = i.date_time
    print('%d|%02d-%02d-%02d|%02d:%02d|%s' % (i.file_size, mo, d, y % 100, h, mi, i.filename))
)";

class PkzipListingTest : public ToolFixture {
 protected:
  // Each line is cut at its first three '|', so a '|' inside a name stays in the name field.
  std::vector<Listed> expected(const std::string& archive) const {
    std::vector<Listed> members;
    const std::string text = python(kExpected, {archive}).out;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end - start);
      const auto a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1);
      members.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1, c - b - 1), line.substr(c + 1)});
      start = end + 1;
    }
    return members;
  }
};

TEST_F(PkzipListingTest, ColumnsGiveBackEveryMembersNameSizeDateAndTime) {
  put("f/docs/manual.doc", std::string(12345, 'x'));
  put("f/src/util/main.c", "int main(void) { return 0; }\n");
  put("f/readme.txt", "hello\r\n");
  put("l/A rather long file name.text", "long\r\n");
  put("l/deep/folder with spaces/another quite long name.txt", std::string(300, 'y'));
  put("s/ONE.TXT", "only one\r\n");
  // Only these four files get fixed times; the other files keep the time put gave them.
  for (const auto& [name, when] : {std::pair{"f/docs/manual.doc", "1993-03-15 12:00"}, {"f/readme.txt", "2001-11-30 23:59"},
                                   {"l/A rather long file name.text", "1999-12-31 08:05"}, {"s/ONE.TXT", "2010-07-04 17:45"}})
    ASSERT_EQ(tool({"touch", "-d", when, name}).status, 0);
  const struct {
    const char* archive;
    const char* folder;
  } cases[] = {{"folders.zip", "f"}, {"long.zip", "l"}, {"single.zip", "s"}};
  for (const auto& item : cases) {
    // zip runs inside each folder, so the member names are relative to that folder.
    const RunResult made = run({"zip", "-q", "-r", (work() / item.archive).string(), "."}, work() / item.folder);
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult listed = pkzip({"-vb", item.archive});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(parseByColumns(listed.out), expected(item.archive)) << listed.out;
  }
  // A one-member archive must give exactly one row, neither losing it to the trailer skip nor
  // adding one.
  EXPECT_EQ(parseByColumns(pkzip({"-vb", "single.zip"}).out).size(), 1u);
}

TEST_F(PkzipListingTest, ALengthBeyondSevenDigitsKeepsTheColumns) {
  put("big.dat", std::string(12000000, '\0'));
  infoZip("big.zip", {"big.dat"});
  const std::vector<Listed> listed = parseByColumns(pkzip({"-vb", "big.zip"}).out);
  const std::vector<Listed> wanted = expected("big.zip");
  ASSERT_EQ(listed.size(), 1u);
  // 12000000 bytes is more than seven digits, and 12000000 / 1024 = 11718.75 is shown as 11719K.
  EXPECT_EQ(listed[0].size, "11719K");
  EXPECT_EQ(listed[0].date, wanted[0].date);
  EXPECT_EQ(listed[0].time, wanted[0].time);
  EXPECT_EQ(listed[0].name, "big.dat");
}

// Sizes up to the largest a ZIP64 directory can state, for members and for
// the total of several: never a wrapped number.
TEST(ListingSizeFieldTest, HugeSizesShowInTheLargestUnitThatFitsAndNeverWrap) {
  // 2^64 - 1, the largest size a ZIP64 directory can hold; divided by 2^50 it is just under 16384,
  // so it shows as 16384P.
  const std::uint64_t largest = ~std::uint64_t{0};
  const struct {
    std::uint64_t bytes;
    const char* shown;
  } cases[] = {
      {0, "0"}, {9999999, "9999999"}, {10000000, "9766K"}, {largest, "16384P"}, {largest - 1023, "16384P"},
  };
  for (const auto& item : cases) EXPECT_EQ(zip::sizeField(item.bytes), item.shown) << item.bytes;

  std::vector<zip::Member> members(2);
  members[0].rawName = members[0].utf8Name = members[0].dosName = "HUGE1.BIN";
  members[1].rawName = members[1].utf8Name = members[1].dosName = "HUGE2.BIN";
  for (zip::Member& member : members) member.size = member.compressedSize = largest;
  const std::string listing = zip::formatListing("HUGE.ZIP", members);
  // Searching back from size() - 2 steps over the final newline, so this takes the last line, the
  // totals, whose first 7 columns hold the total size.
  const std::string totals = listing.substr(listing.rfind('\n', listing.size() - 2) + 1);
  EXPECT_EQ(totals.substr(0, 7), " 16384P") << listing;
}

}  // namespace
}  // namespace qel::ziptest
