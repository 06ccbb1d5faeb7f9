// The DOS file services and text routines on temporary drives C: and D:.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDrives.h"
#include "toolkit/dos/DosErrors.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/dos/routines/TextRoutines.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

struct DosFsTest : testing::TempDrives {
  DosFsTest() {
    dir("c/BBS/FILES");
    file("c/BBS/GAME.ZIP");
    dir("d/FILES/NEW");
  }
  DosFs makeFs(dos::Drives::DriveMap map) { return DosFs(dos::Drives(map)); }
  // E: is mapped to a directory that is never created, so E is a known letter whose drive is not
  // ready, unlike the unmapped Q.
  DosFs dosFs = makeFs({{'C', c}, {'D', d}, {'E', top / "missing"}});
};

TEST_F(DosFsTest, GetDirFormsForEachDrive) {
  EXPECT_EQ(GETDRIVE(dosFs), "C:");
  EXPECT_EQ(GETDIR(dosFs, ""), "C:\\");
  int error = -1;
  CHANGEDIR(dosFs, "c:\\bbs\\files", error);
  ASSERT_EQ(error, 0);
  CHANGEDIR(dosFs, "D:\\FILES", error);
  ASSERT_EQ(error, 0);
  // Changing D:'s directory changes only D:'s own remembered directory; C: stays the current
  // drive, so the empty argument still names C:.
  EXPECT_EQ(GETDIR(dosFs, ""), "C:\\BBS\\FILES");
  EXPECT_EQ(GETDIR(dosFs, "C:"), "C:\\BBS\\FILES");
  EXPECT_EQ(GETDIR(dosFs, "d"), "D:\\FILES");
  // Only the drive letter of the argument counts; the rest of "D:\ANY" is ignored.
  EXPECT_EQ(GETDIR(dosFs, "D:\\ANY"), "D:\\FILES");
  // An unmapped letter, a not-ready drive and a non-letter each give the empty string rather than
  // an error code.
  EXPECT_EQ(GETDIR(dosFs, "Q"), "");
  EXPECT_EQ(GETDIR(dosFs, "E"), "");  // mapped directory missing: not ready
  EXPECT_EQ(GETDIR(dosFs, "1"), "");
  // The process working directory follows the current drive's directory, here C:'s.
  EXPECT_EQ(fs::current_path(), c / "BBS" / "FILES");
}

TEST_F(DosFsTest, ChangeDirCodesAndNothingChangesOnFailure) {
  // Codes: 2 for an empty path, 3 for a missing directory, a file or a name DOS cannot hold, 15
  // for an unknown drive and 21 for a drive not ready; the last case succeeds because the path
  // ends at the code-0 character and enters C:\BBS.
  const std::pair<std::string, int> cases[] = {
      {"", 2},
      {"C:\\NOPE", 3},
      {"C:\\BBS\\GAME.ZIP", 3},
      {"C:\\BBS\\BAD;DIR", 3},
      {"Q:\\X", 15},
      {"E:\\X", 21},
      {std::string("C:\\BBS\0\\FILES", 13), 0},  // ends at the code-0 character
  };
  for (const auto& [path, code] : cases) {
    int error = -1;
    CHANGEDIR(dosFs, path, error);
    EXPECT_EQ(error, code) << path;
    // Every failing case comes before the only successful one, so a failure that moved anything
    // would show here as a directory other than C:\.
    if (code != 0) {
      EXPECT_EQ(GETDIR(dosFs, ""), "C:\\") << path;
    }
  }
  EXPECT_EQ(GETDIR(dosFs, ""), "C:\\BBS");
  int error = -1;
  CHANGEDIR(dosFs, "FILES", error);
  EXPECT_EQ(error, 0);
  // From C:\BBS\FILES, two levels up lands on the root.
  CHANGEDIR(dosFs, "..\\..", error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(GETDIR(dosFs, ""), "C:\\");
  CHANGEDIR(dosFs, (c / "BBS" / "FILES").string(), error);  // a host path as typed
  EXPECT_EQ(error, 0);
  EXPECT_EQ(GETDIR(dosFs, ""), "C:\\BBS\\FILES");
  // dosFormOf turns a host path into its DOS form; a path already in DOS form comes back as it is,
  // whether or not it exists.
  EXPECT_EQ(dosFs.dosFormOf((d / "FILES").string()), "D:\\FILES");
  EXPECT_EQ(dosFs.dosFormOf("C:\\WHATEVER"), "C:\\WHATEVER");
}

TEST_F(DosFsTest, OverLongPathsAreRefusedNotCut) {
  // C:\AAAAAAAA\AAAAAAAA\... grows 9 characters a level; the shorter
  // directory exists too, so a cut path would name a real directory.
  std::string dosPath = "C:";
  fs::path host = c;
  // Each level adds 9 characters, a backslash and eight A's, to the 2 of "C:": 11 after one level,
  // 20 after two, until one more would pass kMaxDirectoryPath.
  while (dosPath.size() + 9 <= kMaxDirectoryPath) {
    dosPath += "\\AAAAAAAA";
    host /= "AAAAAAAA";
  }
  // The host directory one level deeper exists, so refusing tooLong can only come from its length.
  fs::create_directories(host / "AAAAAAAA");
  EXPECT_TRUE(DIREXISTS(dosFs, dosPath));
  const std::string tooLong = dosPath + "\\AAAAAAAA";
  EXPECT_FALSE(DIREXISTS(dosFs, tooLong));
  EXPECT_EQ(directoryStatus(dosFs, tooLong), dos::kPathTooLong);
  // A short relative entry that leads too deep, and a host path DOS cannot
  // name, are refused for the same reason; a missing one is just not found.
  int moved = -1;
  CHANGEDIR(dosFs, dosPath, moved);
  ASSERT_EQ(moved, 0);
  // From the deepest directory a relative name adds 9 characters, and the combined path is over
  // the limit.
  EXPECT_EQ(directoryStatus(dosFs, "AAAAAAAA"), dos::kPathTooLong);
  EXPECT_EQ(directoryStatus(dosFs, (host / "AAAAAAAA").string()), dos::kPathTooLong);
  EXPECT_EQ(directoryStatus(dosFs, "NOPE"), dos::kPathNotFound);
  // ".." shortens the path, so it is accepted from the deepest directory.
  EXPECT_EQ(directoryStatus(dosFs, ".."), 0);
  CHANGEDIR(dosFs, "C:\\", moved);
  int error = -1;
  CHANGEDIR(dosFs, tooLong, error);
  // CHANGEDIR reports the over-long path as path not found (3), not as its own code, and stays at
  // C:\.
  EXPECT_EQ(error, 3);
  EXPECT_EQ(GETDIR(dosFs, ""), "C:\\");
  // 80 characters naming GAMES.ZIP; its first 79 name GAMES.ZI.
  file("c/BBS/GAMES.ZIP");
  // GAMES.ZI exists, so cutting the name at kMaxFileName would wrongly find a file.
  file("c/BBS/GAMES.ZI");
  std::string name = "C:\\BBS\\";
  while (name.size() + 9 < kMaxFileName + 1) name += ".\\";
  name += "GAMES.ZIP";
  // Each ".\" adds 2 characters, so this checks that the padding came out at exactly one character
  // over the limit.
  ASSERT_EQ(name.size(), kMaxFileName + 1);
  EXPECT_FALSE(FILEEXISTS(dosFs, name));
  EXPECT_TRUE(FILEEXISTS(dosFs, name.substr(0, kMaxFileName)));
}

TEST_F(DosFsTest, DirExistsLeavesDrivesAndDirectoriesAsTheyWere) {
  int error = -1;
  CHANGEDIR(dosFs, "C:\\BBS", error);
  CHANGEDIR(dosFs, "D:\\FILES", error);
  // "D:NEW" is relative to D:'s own directory FILES, "FILES" to C:\BBS, and "\" is the root of the
  // current drive; files, unknown drives and drives not ready are false.
  const std::pair<const char*, bool> cases[] = {
      {"D:\\FILES\\NEW", true}, {"D:\\NOPE", false}, {"D:NEW", true},   {"C:", true},  {"FILES", true},
      {"\\", true},             {"", false},         {"C:\\BBS\\GAME.ZIP", false},       {"Q:\\", false},
      {"E:\\", false},
  };
  for (const auto& [path, exists] : cases) {
    EXPECT_EQ(DIREXISTS(dosFs, path), exists) << path;
    EXPECT_EQ(GETDRIVE(dosFs), "C:") << path;
    EXPECT_EQ(GETDIR(dosFs, "C"), "C:\\BBS") << path;
    EXPECT_EQ(GETDIR(dosFs, "D"), "D:\\FILES") << path;
    EXPECT_EQ(fs::current_path(), c / "BBS") << path;
  }
}

TEST_F(DosFsTest, SetDriveMovesToThatDrivesOwnDirectory) {
  int error = -1;
  CHANGEDIR(dosFs, "D:\\FILES", error);
  for (const char* ignored : {"", "Q", "E"}) {
    // An empty argument, an unmapped letter and a not-ready drive each leave the current drive as
    // it was.
    SETDRIVE(dosFs, ignored);
    EXPECT_EQ(GETDRIVE(dosFs), "C:") << ignored;
  }
  SETDRIVE(dosFs, "d:\\whatever");
  EXPECT_EQ(GETDRIVE(dosFs), "D:");
  // Selecting D: enters the directory D: last had, not its root.
  EXPECT_EQ(fs::current_path(), d / "FILES");
  SETDRIVE(dosFs, "C");
  // C:'s directory was never changed, so it is still the root.
  EXPECT_EQ(fs::current_path(), c);
}

TEST_F(DosFsTest, FileExistsOnlyForReadableFiles) {
  const fs::path readOnly = file("c/BBS/RO.TXT");
  // Read permission alone is enough for FILEEXISTS.
  fs::permissions(readOnly, fs::perms::owner_read);
  file("c/BBS/Long Name.txt");
  const std::pair<std::string, bool> cases[] = {
      {"C:\\BBS\\GAME.ZIP", true},
      {"c:\\bbs\\ro.txt", true},
      {dosFs.drives().dosPathOf(c / "BBS" / "Long Name.txt"), true},
      {std::string("C:\\BBS\\GAME.ZIP\0JUNK", 20), true},
      {"", false},
      {"C:\\BBS", false},
      {"C:\\BBS\\*.ZIP", false},
      {"C:\\BBS\\NOPE.ZIP", false},
      {"E:\\GAME.ZIP", false},
  };
  // The text before a code-0 character counts, and directories, wildcards, missing files and
  // not-ready drives are false.
  for (const auto& [name, exists] : cases) EXPECT_EQ(FILEEXISTS(dosFs, name), exists) << name;
}

TEST_F(DosFsTest, ExePathIsTheUpperCaseDosPathOfThisProgram) {
  // EXEPATH writes left-aligned into the 80-character buffer and leaves the rest as blanks; length
  // 0 means no drive holds the program.
  std::string buffer(80, ' ');
  int length = -1;
  EXEPATH(dosFs, buffer, length);  // the test program is on no temporary drive
  EXPECT_EQ(length, 0);
  EXPECT_EQ(buffer, std::string(80, ' '));

  // Mapping C: to the host root makes the test program reachable from a drive.
  DosFs rootFs = makeFs({{'C', "/"}});
  EXEPATH(rootFs, buffer, length);
  ASSERT_GT(length, 3);
  const std::string dosPath = buffer.substr(0, length);
  EXPECT_EQ(dosPath.substr(0, 3), "C:\\");
  EXPECT_EQ(buffer.substr(length), std::string(80 - length, ' '));
  for (char ch : dosPath) EXPECT_FALSE(ch >= 'a' && ch <= 'z') << dosPath;
  fs::path host;
  // Resolving the DOS path back must land on the running executable itself.
  ASSERT_EQ(rootFs.drives().resolveExisting(dosPath, host), 0);
  EXPECT_EQ(host, fs::canonical("/proc/self/exe"));
}

TEST(TextRoutines, RinstrFindsTheLastOccurrence) {
  const std::tuple<const char*, const char*, int> cases[] = {
      {"C:\\UTIL\\QEL.EXE", "\\", 8}, {"C:\\", "\\", 3}, {"QEL.EXE", "\\", 0},
      {"abcXYdefXYg", "XY", 9},       {"", "X", 0},      {"ABC", "", 0},
      {"AB", "ABC", 0},               {"AAA", "AA", 2},
  };
  // RINSTR gives the 1-based position of the last match, or 0 for no match or an empty search; in
  // "AAA" the last "AA" starts at 2.
  for (const auto& [text, search, position] : cases) {
    int found = -1;
    RINSTR(text, search, found);
    EXPECT_EQ(found, position) << text << " / " << search;
  }
}

TEST(TextRoutines, StripchrRemovesAndPadsBack) {
  const std::tuple<const char*, const char*, const char*, int> cases[] = {
      {"C:\\A B", " ", "C:\\AB ", 5},
      {"", " ", "", 0},
      {"ABC", "", "ABC", 3},
      {"AAA", "A", "   ", 0},
      {"a-b_c-d", "-_", "abcd   ", 4},
      {"Abc", "a", "Abc", 3},
  };
  // STRIPCHR drops every listed character, case sensitive, and pads with blanks to the old length;
  // "a-b_c-d" minus "-_" becomes "abcd" plus 3 blanks, length 4.
  for (const auto& [text, characters, result, length] : cases) {
    std::string stripped = text;
    int newLength = -1;
    STRIPCHR(stripped, characters, newLength);
    EXPECT_EQ(stripped, result) << text;
    EXPECT_EQ(newLength, length) << text;
  }
  std::string text = "ABCDE";
  REVERSE(text);
  EXPECT_EQ(text, "EDCBA");
}

}  // namespace
}  // namespace qel
