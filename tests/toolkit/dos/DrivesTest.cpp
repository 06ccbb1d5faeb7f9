// DOS names, aliases and the drive map on temporary drives.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/TempDrives.h"
#include "toolkit/dos/DirectoryListing.h"
#include "toolkit/dos/DosNames.h"
#include "toolkit/dos/Drives.h"

namespace qel::dos {
namespace {

namespace fs = std::filesystem;
using testing::TempDrives;

// twin says whether another host entry differs from this one only in case.
TEST(DosNames, HostNamesShowAsThemselvesOnlyWhenValidAndUnique) {
  struct Case {
    const char* host;
    bool twin;
    bool plain;
  };
  // A twin's upper-case form keeps its own name while the lower- and mixed-case forms get aliases;
  // names that are too long or badly dotted, hold characters or bytes DOS cannot show, or name
  // devices also get aliases.
  const Case cases[] = {
      {"GAME.ZIP", false, true},       {"game.zip", false, true},     {"GAME.ZIP", true, true},
      {"game.zip", true, false},       {"Game.Zip", true, false},     {"$(X).ZIP", false, true},
      {"`X`.ZIP", false, true},        {"SUBDIR", false, true},       {"ABCDEFGH.ZIP", false, true},
      {"ABCDEFGHI.ZIP", false, false}, {"A.ZIPX", false, false},      {"A;RM.ZIP", false, false},
      {"a b.zip", false, false},       {".profile", false, false},    {"README.", false, false},
      {"a.b.zip", false, false},       {"na\xC3\xAFve.zip", false, false}, {"nul", false, false},
      {"COM1.TXT", false, false},      {"x*.zip", false, false},
  };
  for (const Case& c : cases) {
    const std::string dosName = dosNameFor(c.host, c.twin);
    if (c.plain) {
      EXPECT_EQ(dosName, upperName(c.host)) << c.host;
    } else {
      // An alias carries a '~' and is itself a valid DOS name.
      EXPECT_NE(dosName.find('~'), std::string::npos) << c.host << " -> " << dosName;
      EXPECT_TRUE(canonicalDosName(dosName).has_value()) << c.host << " -> " << dosName;
    }
  }
}

TEST(DosNames, AliasesKeepPrefixAndExtensionAndDependOnTheNameAlone) {
  // An alias is the first two name characters, '~' and hash characters up to 8, then the
  // extension: 8 + ".ZIP" = 12 characters.
  const std::string alias = aliasOf("coolgame-deluxe.zip");
  EXPECT_EQ(alias.substr(0, 3), "CO~");
  EXPECT_EQ(alias.size(), 12u);
  EXPECT_EQ(alias.substr(8), ".ZIP");
  EXPECT_EQ(alias, aliasOf("coolgame-deluxe.zip"));
  // The hash depends on the exact name, so names differing only in case get different aliases.
  EXPECT_NE(aliasOf("game.zip"), aliasOf("Game.zip"));
  EXPECT_NE(aliasOf("coolgame-deluxe.zip"), aliasOf("coolgame-deluxe2.zip"));
  EXPECT_EQ(aliasOf("archive.tar.gz").substr(8), ".GZ");
  // Only a real ".zip" keeps ".ZIP": a longer extension must not match *.ZIP.
  for (const char* notZip : {"file.zipx", "FILE.ZIP2", "a.Zip_old", "game.zip.zipped"}) {
    EXPECT_FALSE(matchesPattern(aliasOf(notZip), "*.ZIP")) << notZip << " -> " << aliasOf(notZip);
  }
  EXPECT_EQ(aliasOf("Cool Game.Zip").substr(8), ".ZIP");
  EXPECT_EQ(aliasOf("file.zipx").substr(8), ".ZI~");
  // A leading dot is skipped when the prefix is taken.
  EXPECT_EQ(aliasOf(".bashrc").substr(0, 3), "BA~");
  // With no usable character the alias is 8 characters with no extension.
  EXPECT_EQ(aliasOf("\xE6\x97\xA5\xE6\x9C\xAC").size(), 8u);  // nothing usable: all hash
}

TEST(DosNames, CanonicalFormsOfTypedNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"game.zip", "GAME.ZIP"}, {"README.", "README"}, {"a", "A"},     {"ABCDEFGH.ABC", "ABCDEFGH.ABC"},
      {"ABCDEFGHI", nullptr},   {"A.ABCD", nullptr},   {"", nullptr},  {".ZIP", nullptr},
      {"A.B.C", nullptr},       {"A B", nullptr},      {"A;B", nullptr}, {"*.ZIP", nullptr},
  };
  for (const auto& [typed, expected] : cases) {
    // Typed names are upper-cased and a trailing dot dropped; empty, over-long, multi-dotted,
    // spaced, ';' or wildcard names give no value.
    const auto canonical = canonicalDosName(typed);
    if (expected == nullptr) {
      EXPECT_FALSE(canonical.has_value()) << typed;
    } else {
      EXPECT_EQ(canonical.value_or("<none>"), expected) << typed;
    }
  }
  // Wildcards are allowed only when the second argument asks for them.
  EXPECT_EQ(canonicalDosName("*.zip", true).value_or(""), "*.ZIP");
}

TEST(DosNames, WildcardsFollowDosRules) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // '*' in the name part does not reach past the dot, so "*" matches only names without an
  // extension; '?' matches one character or none at the end; "." and ".." match "*.*".
  const Case cases[] = {
      {"GAME.ZIP", "*.ZIP", true},  {"GAME.ZIP", "*.ZI", false}, {"GAME", "*.ZIP", false},
      {"GAME", "*.*", true},        {".", "*.*", true},            {"..", "*.*", true},
      {".", "*.ZIP", false},        {"GAME.ZIP", "G?ME.ZIP", true}, {"GAME.ZIP", "GA?.ZIP", false},
      {"GAM.ZIP", "GAM?.ZIP", true}, {"GAME.ZIP", "G*.Z*", true},   {"GAME.ZIP", "GAME.ZIP", true},
      {"GAMES.ZIP", "GAME.ZIP", false}, {"GAME", "GAME", true},     {"GAME.Z", "GAME", false},
      {"GAME", "*", true},          {"GAME.ZIP", "*", false},
  };
  for (const Case& c : cases) EXPECT_EQ(matchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(DriveMapText, KeepsOnlyLettersWithAbsoluteDirectories) {
  // Entries are letter=absolute path separated by ';'; lower-case letters are upper-cased, and
  // entries without '=', with a relative or empty path or a non-letter key are dropped.
  const Drives::DriveMap map = Drives::parseDriveMap("C=/srv/bbs;d=/mnt/cdrom;junk;E=relative;;1=/x;F=");
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at('C'), fs::path("/srv/bbs"));
  EXPECT_EQ(map.at('D'), fs::path("/mnt/cdrom"));
}

using DrivesTest = TempDrives;

TEST_F(DrivesTest, DosPathsOfEveryKindOfNameResolveBackToTheirOwnFile) {
  const fs::path upperFile = file("c/BBS/GAME.ZIP", "upper");
  const fs::path twin = file("c/BBS/game.zip", "twin");
  const fs::path longName = file("c/BBS/coolgame-deluxe.zip", "long");
  const fs::path mixed = file("c/BBS/Mixed.Zip", "mixed");
  const fs::path odd = file("c/BBS/a;rm.zip", "odd");
  const fs::path nested = file("c/BBS/Long Directory/x.txt", "nested");
  const Drives drives(driveMap());

  EXPECT_EQ(drives.dosPathOf(upperFile), "C:\\BBS\\GAME.ZIP");
  EXPECT_EQ(drives.dosPathOf(mixed), "C:\\BBS\\MIXED.ZIP");
  EXPECT_EQ(drives.dosPathOf(c), "C:\\");
  // A host path that does not exist still gets its upper-case DOS form, while one outside every
  // drive gets the empty string.
  EXPECT_EQ(drives.dosPathOf(d / "none"), "D:\\NONE");
  EXPECT_EQ(drives.dosPathOf("/"), "");
  // Each kind of name must give a DOS path that resolves, in any case, back to its own file, with
  // dosNameOf matching the path's last component.
  for (const fs::path& host : {upperFile, twin, longName, mixed, odd, nested}) {
    const std::string dosPath = drives.dosPathOf(host);
    fs::path resolved;
    ASSERT_EQ(drives.resolveExisting(dosPath, resolved), 0) << dosPath;
    EXPECT_EQ(resolved, host) << dosPath;
    std::string lower = dosPath;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    ASSERT_EQ(drives.resolveExisting(lower, resolved), 0) << lower;
    EXPECT_EQ(resolved, host) << lower;
    EXPECT_EQ(drives.dosNameOf(host), dosPath.substr(dosPath.rfind('\\') + 1));
  }
  // The lower-case twin gets an alias, so it cannot clash with GAME.ZIP.
  EXPECT_NE(drives.dosPathOf(twin), drives.dosPathOf(upperFile));
}

TEST_F(DrivesTest, ErrorCodesForBadPathsAndDrives) {
  file("c/BBS/GAME.ZIP");
  dir("d/FILES");
  Drives::DriveMap map = driveMap();
  map['E'] = top / "missing";
  const Drives drives(map);
  // Code 2 is for a last component that is missing, wild, invalid or too long; 3 is for a missing
  // or non-directory step, ".." above the root, an empty step or a trailing backslash after a
  // file; 15 is for an unknown drive and 21 for one not ready.
  const std::pair<const char*, int> cases[] = {
      {"C:\\BBS\\GAME.ZIP", 0},       {"c:\\bbs\\..\\bbs\\.\\game.zip", 0}, {"D:\\FILES\\", 0},
      {"", 2},                        {"C:\\BBS\\NOPE.ZIP", 2},              {"C:\\BBS\\*.ZIP", 2},
      {"C:\\BBS\\BAD;NAME.ZIP", 2},   {"C:\\BBS\\TOOLONGNAME.ZIP", 2},       {"C:\\NOPE\\GAME.ZIP", 3},
      {"C:\\BBS\\GAME.ZIP\\X", 3},    {"C:\\..", 3},                         {"C:\\BBS\\\\GAME.ZIP", 3},
      {"C:\\BBS\\GAME.ZIP\\", 3},     {"Q:\\X", 15},                         {"1:\\X", 15},
      {"E:\\X", 21},                  {"E:", 21},
  };
  for (const auto& [path, code] : cases) {
    fs::path host = "unchanged";
    EXPECT_EQ(drives.resolveExisting(path, host), code) << path;
    if (code != 0) {
      // On failure the output path is not touched.
      EXPECT_EQ(host, fs::path("unchanged")) << path;
    }
  }
}

TEST_F(DrivesTest, NewEntriesTakeTheUpperCaseNameInAnExistingDirectory) {
  const fs::path existing = file("c/BBS/coolgame-deluxe.zip");
  const Drives drives(driveMap());
  fs::path host;
  // A new name in an existing directory becomes its upper-case host name.
  ASSERT_EQ(drives.resolveNew("c:\\bbs\\qelzip.lis", host), 0);
  EXPECT_EQ(host, c / "BBS" / "QELZIP.LIS");
  // An existing file's alias resolves to the file itself, not to a new upper-case name.
  ASSERT_EQ(drives.resolveNew(drives.dosPathOf(existing), host), 0);
  EXPECT_EQ(host, existing);
  // A host path keeps its name as typed, blanks included.
  ASSERT_EQ(drives.resolveNew((c / "BBS" / "new file.txt").string(), host), 0);
  EXPECT_EQ(host, c / "BBS" / "new file.txt");
  // A missing directory or a name DOS cannot hold gives 3.
  EXPECT_EQ(drives.resolveNew("C:\\NOPE\\X.LIS", host), 3);
  EXPECT_EQ(drives.resolveNew("C:\\BBS\\BAD;NAME", host), 3);
  EXPECT_EQ(drives.resolveNew((c / "nope" / "x").string(), host), 3);
}

TEST_F(DrivesTest, SymbolicLinksAreNeverWalkedThrough) {
  file("d/SECRET/KEEP.TXT");
  fs::create_directory_symlink(d / "SECRET", c / "LINK");
  const Drives drives(driveMap());
  fs::path host;
  // A link is never passed through as a directory step, but as the last component it resolves to
  // the link itself.
  EXPECT_EQ(drives.resolveExisting("C:\\LINK\\KEEP.TXT", host), 3);
  EXPECT_EQ(drives.resolveExisting("C:\\LINK\\", host), 3);
  ASSERT_EQ(drives.resolveExisting("C:\\LINK", host), 0);
  EXPECT_EQ(host, c / "LINK");
}

TEST_F(DrivesTest, CurrentDriveComesFromTheWorkingDirectoryAndEachDriveKeepsItsOwn) {
  dir("c/BBS");
  dir("d/FILES/NEW");
  fs::current_path(d / "FILES");
  Drives drives(driveMap());
  // The current drive comes from the drive holding the process working directory, and other drives
  // start at their roots.
  EXPECT_EQ(drives.currentDrive(), 'D' - 'A');
  EXPECT_EQ(drives.currentDirectory('D' - 'A'), d / "FILES");
  EXPECT_EQ(drives.currentDirectory('C' - 'A'), c);

  // Setting the directory of a drive that is not current only records it.
  ASSERT_EQ(drives.setCurrentDirectory(c / "BBS"), 0);  // C: is not current: the process stays
  EXPECT_EQ(fs::current_path(), d / "FILES");
  fs::path host;
  ASSERT_EQ(drives.resolveExisting("NEW", host), 0);
  EXPECT_EQ(host, d / "FILES" / "NEW");
  // "C:." names C:'s own recorded directory, not the current drive's.
  ASSERT_EQ(drives.resolveExisting("C:.", host), 0);
  EXPECT_EQ(host, c / "BBS");

  ASSERT_EQ(drives.selectDrive('C' - 'A'), 0);
  EXPECT_EQ(fs::current_path(), c / "BBS");
  EXPECT_EQ(drives.currentDirectory('D' - 'A'), d / "FILES");
  // enterDirectory makes the directory's drive current and moves the process there, while C: keeps
  // its own directory.
  ASSERT_EQ(drives.enterDirectory(d / "FILES" / "NEW"), 0);
  EXPECT_EQ(drives.currentDrive(), 'D' - 'A');
  EXPECT_EQ(fs::current_path(), d / "FILES" / "NEW");
  EXPECT_EQ(drives.currentDirectory('C' - 'A'), c / "BBS");
  EXPECT_EQ(drives.selectDrive('Q' - 'A'), 15);
  // A directory held by no drive gives 3.
  EXPECT_EQ(drives.setCurrentDirectory(top), 3);  // held by no drive
}

TEST_F(DrivesTest, WorkingDirectoryOutsideEveryDriveStartsAtTheFirstDrivesRoot) {
  fs::current_path(top);
  // With the working directory outside every drive, the lowest letter, D here, becomes current at
  // its root.
  const Drives drives({{'D', d}, {'F', c}});
  EXPECT_EQ(drives.currentDrive(), 'D' - 'A');
  fs::path host;
  file("d/GAME.ZIP");
  ASSERT_EQ(drives.resolveExisting("GAME.ZIP", host), 0);
  EXPECT_EQ(host, d / "GAME.ZIP");
}

TEST_F(DrivesTest, EnvironmentMapOrHostRootByDefault) {
  // QEL_DRIVES holds the map, so an unmapped C: is absent and D: becomes current.
  ASSERT_EQ(setenv("QEL_DRIVES", ("D=" + d.string()).c_str(), 1), 0);
  Drives mapped = Drives::fromEnvironment();
  EXPECT_FALSE(mapped.hasDrive('C' - 'A'));
  EXPECT_EQ(mapped.currentDrive(), 'D' - 'A');
  ASSERT_EQ(unsetenv("QEL_DRIVES"), 0);
  Drives byDefault = Drives::fromEnvironment();
  // Without the variable C: is the host root, and its directory comes from the working directory
  // the fixture set.
  EXPECT_EQ(byDefault.driveRoot('C' - 'A'), fs::path("/"));
  EXPECT_EQ(byDefault.currentDirectory('C' - 'A'), c);
  EXPECT_EQ(byDefault.dosPathOf(c).substr(0, 3), "C:\\");
}

}  // namespace
}  // namespace qel::dos
