// Directory searches on a temporary drive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <map>

#include "support/TempDrives.h"
#include "toolkit/dos/routines/DirSearch.h"
#include "toolkit/dos/DosNames.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Gives each test a DosFs over the temporary drives' map, so DOS paths such as C:\WORK resolve to
// host directories under c and d.
struct DirSearchTest : testing::TempDrives {
  DosFs dosFs{dos::Drives(driveMap())};

  // Every entry of one search, by name.
  std::map<std::string, FileEntry> search(std::string_view pattern) {
    // The map keys entries by their padded name, so it holds them in byte order rather than in the
    // order the search delivered them.
    std::map<std::string, FileEntry> found;
    SearchRecord record;
    // Starting at -1 keeps a FINDFIRST that never set the result from passing for success (0) or
    // for the end of the search (1).
    int result = -1;
    for (FINDFIRST(dosFs, pattern, record, result); result == 0; FINDNEXT(record, result)) {
      FileEntry entry;
      READENTRY(record, entry);
      found[entry.name] = entry;
    }
    // Once a search runs out it must report 1, the same code a failed FINDFIRST gives, and not 2,
    // which means a record that was never started.
    EXPECT_EQ(result, 1);
    return found;
  }

  // Sets the access and modification times to one local wall-clock moment. tm_year counts from
  // 1900 and tm_mon from 0, so June 2018 goes in as 118 and 5. A tm_isdst of -1 lets mktime decide
  // whether daylight saving applies.
  static void setLocalTime(const fs::path& path, int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    const utimbuf times{when, when};
    // ASSERT_EQ inside a void helper ends only the helper, not the test that called it.
    ASSERT_EQ(utime(path.c_str(), &times), 0);
  }
};

// Returns the names in the map's byte order, so two searches compare equal whatever order each one
// delivered in.
std::vector<std::string> namesOf(const std::map<std::string, FileEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries) names.push_back(name);
  return names;
}

TEST_F(DirSearchTest, ZipPatternDeliversFilesDirectoriesAndAliasesPadded) {
  file("c/WORK/GAME.ZIP", "12345");
  file("c/WORK/A.ZIP");
  file("c/WORK/ABCDEFGH.ZIP");
  file("c/WORK/readme.txt");
  file("c/WORK/.hidden.zip");
  dir("c/WORK/OLD.ZIP");
  const std::string hiddenAlias = dos::aliasOf(".hidden.zip");
  const auto found = search("C:\\WORK\\*.ZIP");
  EXPECT_EQ(namesOf(found), (std::vector<std::string>{"A.ZIP       ", "ABCDEFGH.ZIP", "GAME.ZIP    ",
                                                      hiddenAlias, "OLD.ZIP     "}));
  EXPECT_EQ(found.at("OLD.ZIP     ").attributes & kAttrDirectory, kAttrDirectory);
  // A plain file carries the archive bit and no other.
  EXPECT_EQ(found.at("GAME.ZIP    ").attributes, kAttrArchive);
  // The five bytes written into GAME.ZIP.
  EXPECT_EQ(found.at("GAME.ZIP    ").size, 5);
  EXPECT_EQ(found.at(hiddenAlias).attributes & kAttrHidden, kAttrHidden);
  // The current directory, any case, and a host path give the same search.
  fs::current_path(c / "WORK");
  EXPECT_EQ(namesOf(search("*.zip")), namesOf(found));
  EXPECT_EQ(namesOf(search((c / "WORK" / "*.ZIP").string())), namesOf(found));
}

// "." and ".." appear in a subdirectory but not in the root. A pattern with no wildcard that names
// a directory matches that directory itself, with the directory bit and nothing else.
TEST_F(DirSearchTest, AllEntriesIncludeDotEntriesBelowTheRootOnly) {
  file("c/SCRATCH/FILE.TXT");
  dir("c/SCRATCH/SUB");
  EXPECT_EQ(namesOf(search("C:\\SCRATCH\\*.*")),
            (std::vector<std::string>{".           ", "..          ", "FILE.TXT    ", "SUB         "}));
  EXPECT_EQ(namesOf(search("C:\\*.*")), (std::vector<std::string>{"SCRATCH     "}));
  EXPECT_EQ(search("C:\\SCRATCH").at("SCRATCH     ").attributes, kAttrDirectory);
}

// The two dot entries come first and the six files follow in sorted order. Only the order is
// checked, not the padded form each host name takes.
TEST_F(DirSearchTest, DeliversDotEntriesFirstThenEntriesInNameOrder) {
  for (const char* name : {"zeta.txt", "$1.TXT", "b", "A.ZIP", "a b.zip", "M"}) file("c/SCRATCH/" + std::string(name));
  std::vector<std::string> order;
  SearchRecord record;
  int result = -1;
  for (FINDFIRST(dosFs, "C:\\SCRATCH\\*.*", record, result); result == 0; FINDNEXT(record, result)) {
    FileEntry entry;
    READENTRY(record, entry);
    order.push_back(entry.name);
  }
  std::vector<std::string> rest(order.begin() + 2, order.end());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 2),
            (std::vector<std::string>{".           ", "..          "}));
  EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end())) << ::testing::PrintToString(order);
  EXPECT_EQ(rest.size(), 6u);
}

// Cases in order: no match, a missing directory, an unmapped drive, a base name longer than eight
// characters, a file used as a directory, a trailing backslash and an empty pattern. A failed
// FINDFIRST still counts as a started record, so FINDNEXT on it gives 1 and not 2.
TEST_F(DirSearchTest, FailuresGiveResultOne) {
  file("c/WORK/GAME.ZIP");
  for (const char* pattern : {"C:\\WORK\\*.ARJ", "C:\\NOPE\\*.*", "Q:\\*.*", "C:\\WORK\\TOOLONGNAME.*",
                              "C:\\WORK\\GAME.ZIP\\*.*", "C:\\WORK\\", ""}) {
    SearchRecord record;
    int result = -1;
    FINDFIRST(dosFs, pattern, record, result);
    EXPECT_EQ(result, 1) << pattern;
    FINDNEXT(record, result);
    EXPECT_EQ(result, 1) << pattern;
  }
}

// A default record that no FINDFIRST has touched gives 2 on every FINDNEXT.
TEST_F(DirSearchTest, RecordNotStartedByFindFirstGivesTwo) {
  SearchRecord record;
  int result = -1;
  FINDNEXT(record, result);
  EXPECT_EQ(result, 2);
  FINDNEXT(record, result);
  EXPECT_EQ(result, 2);
}

// In the date word the year goes in 7 bits counted from 1980, then a 4-bit month and a 5-bit day.
// In the time word the hour takes 5 bits, the minute 6 and half the seconds 5. So 2018 stores 38,
// hour 20 is 10100 in the top five bits, 58 seconds reads back as 29, and 1975 reads back as
// 1980-01-01.
TEST_F(DirSearchTest, DateAndTimeDecodeWithEveryBitOfTheirWords) {
  setLocalTime(file("c/LATE.TXT"), 2018, 6, 3, 20, 0, 0);  // year field 38, time word's top bit set
  setLocalTime(file("c/EARLY.TXT"), 1993, 1, 1, 23, 59, 58);
  setLocalTime(file("c/ANCIENT.TXT"), 1975, 5, 5, 12, 0, 0);  // before DOS dates begin
  const auto found = search("C:\\*.TXT");
  const FileEntry& late = found.at("LATE.TXT    ");
  EXPECT_EQ(std::vector<int>({late.year, late.month, late.day, late.hour, late.minute, late.twoSeconds}),
            std::vector<int>({2018, 6, 3, 20, 0, 0}));
  const FileEntry& early = found.at("EARLY.TXT   ");
  EXPECT_EQ(std::vector<int>({early.year, early.month, early.day, early.hour, early.minute, early.twoSeconds}),
            std::vector<int>({1993, 1, 1, 23, 59, 29}));
  const FileEntry& ancient = found.at("ANCIENT.TXT ");
  EXPECT_EQ(std::vector<int>({ancient.year, ancient.month, ancient.day}), std::vector<int>({1980, 1, 1}));

  // With every bit of both words set, each field decodes to its largest value: month 15, hour 31
  // and so on, with no clamping to real calendar ranges.
  const FileEntry top = decodeEntry({"X", 0, 0xFFFF, 0xFFFF, 0});
  EXPECT_EQ(std::vector<int>({top.year, top.month, top.day, top.hour, top.minute, top.twoSeconds}),
            std::vector<int>({1980 + 127, 15, 31, 31, 63, 31}));
}

// A symbolic link, even one to a directory, is reported as a plain archive file. A file with no
// write bits gets read-only as well.
TEST_F(DirSearchTest, LinksAreFilesAndReadOnlyFollowsWriteBits) {
  dir("d/ELSEWHERE");
  fs::create_directory_symlink(d / "ELSEWHERE", c / "LINK");
  const fs::path readOnly = file("c/RO.TXT");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
  const auto found = search("C:\\*.*");
  EXPECT_EQ(found.at("LINK        ").attributes, kAttrArchive);
  EXPECT_EQ(found.at("RO.TXT      ").attributes, kAttrArchive | kAttrReadOnly);
}

// An inner search runs on its own record inside each step of the outer one, and the outer search
// must still go on to its end. Names are cut at their first space to undo the padding. The list is
// sorted before comparing because visit order is not under test.
TEST_F(DirSearchTest, NestedSearchesContinueIndependently) {
  file("c/SCAN/A/ONE.TXT");
  file("c/SCAN/A/TWO.TXT");
  file("c/SCAN/B/THREE.TXT");
  file("c/SCAN/TOP.TXT");
  std::vector<std::string> visited;
  SearchRecord outer;
  int outerResult = -1;
  for (FINDFIRST(dosFs, "C:\\SCAN\\*.*", outer, outerResult); outerResult == 0; FINDNEXT(outer, outerResult)) {
    FileEntry entry;
    READENTRY(outer, entry);
    const std::string name = entry.name.substr(0, entry.name.find(' '));
    visited.push_back(name);
    // Skips the dot entries and plain files, so only A and B get an inner search.
    if (name.front() == '.' || !(entry.attributes & kAttrDirectory)) continue;
    SearchRecord inner;
    int innerResult = -1;
    for (FINDFIRST(dosFs, "C:\\SCAN\\" + name + "\\*.TXT", inner, innerResult); innerResult == 0;
         FINDNEXT(inner, innerResult)) {
      FileEntry innerEntry;
      READENTRY(inner, innerEntry);
      visited.push_back(name + "\\" + innerEntry.name.substr(0, innerEntry.name.find(' ')));
    }
  }
  std::sort(visited.begin(), visited.end());
  EXPECT_EQ(visited, (std::vector<std::string>{".", "..", "A", "A\\ONE.TXT", "A\\TWO.TXT", "B", "B\\THREE.TXT",
                                               "TOP.TXT"}));
}

// The entries are fixed when FINDFIRST runs. After A.ZIP is delivered, C.ZIP is added and both old
// files are removed, yet the next FINDNEXT still succeeds for B.ZIP. The one after it ends with 1,
// so C.ZIP never appears.
TEST_F(DirSearchTest, SearchIsASnapshotTakenAtFindFirst) {
  file("c/WORK/A.ZIP");
  file("c/WORK/B.ZIP");
  SearchRecord record;
  int result = -1;
  FINDFIRST(dosFs, "C:\\WORK\\*.ZIP", record, result);
  ASSERT_EQ(result, 0);
  file("c/WORK/C.ZIP");
  fs::remove(c / "WORK" / "A.ZIP");
  fs::remove(c / "WORK" / "B.ZIP");
  FINDNEXT(record, result);
  EXPECT_EQ(result, 0);
  FINDNEXT(record, result);
  EXPECT_EQ(result, 1);
}

}  // namespace
}  // namespace qel
