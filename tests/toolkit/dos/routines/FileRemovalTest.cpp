// Deleting files by pattern and removing directories over the drive map:
// directories and the targets of links are never touched.
#include <gtest/gtest.h>

#include "support/TempDrives.h"
#include "toolkit/dos/routines/FileRemoval.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Gives each test a DosFs over the temporary drives' map.
struct FileRemoval : testing::TempDrives {
  DosFs dosFs{dos::Drives(driveMap())};
};

// A pattern deletes read-only files and links that match it, but never a directory or what a link
// points to. A pattern that matches nothing still gives 0; a missing directory gives 3.
TEST_F(FileRemoval, DeletesMatchingFilesAndLinksButNoDirectoryAndNoLinkTarget) {
  file("c/OUT/KEEP.TXT");
  file("c/S/A.TXT");
  file("c/S/.hidden");
  file("c/S/B.DOC");
  file("c/S/SUB/C.TXT");
  fs::permissions(file("c/S/RO.TXT"), fs::perms::owner_read);
  fs::create_directory_symlink(c / "OUT", c / "S" / "LINKDIR");
  fs::create_symlink(c / "OUT" / "KEEP.TXT", c / "S" / "LINK.TXT");
  int error = -1;
  DELETEFILES(dosFs, "C:\\S\\*.TXT", error);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(fs::exists(c / "S" / "A.TXT"));
  EXPECT_FALSE(fs::exists(c / "S" / "RO.TXT"));
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // present; fs::exists on the plain path would follow it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(c / "S" / "LINK.TXT")));
  EXPECT_TRUE(fs::exists(c / "S" / "B.DOC"));
  DELETEFILES(dosFs, "C:\\S\\*.*", error);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(fs::exists(c / "S" / ".hidden"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(c / "S" / "LINKDIR")));
  EXPECT_TRUE(fs::exists(c / "S" / "SUB" / "C.TXT"));
  EXPECT_TRUE(fs::exists(c / "OUT" / "KEEP.TXT"));
  DELETEFILES(dosFs, "C:\\S\\*.*", error);  // nothing left to match
  EXPECT_EQ(error, 0);
  DELETEFILES(dosFs, "C:\\NOPE\\*.*", error);
  EXPECT_EQ(error, 3);
}

// A directory that still holds files gives 5. A path that runs through a link gives 3 and leaves
// the target alone. An empty directory is removed with 0, and removing it again gives 3.
TEST_F(FileRemoval, RemovesOnlyAnEmptyDirectoryAndNeverThroughALink) {
  file("c/FULL/A.TXT");
  // The file helper makes EMPTY with a file in it; removing .keep leaves an empty directory.
  file("c/OUT/EMPTY/.keep");
  fs::remove(c / "OUT" / "EMPTY" / ".keep");
  fs::create_directory_symlink(c / "OUT", c / "LINK");
  int error = -1;
  REMOVEDIR(dosFs, "C:\\FULL", error);
  EXPECT_EQ(error, 5);
  REMOVEDIR(dosFs, "C:\\LINK\\EMPTY", error);
  EXPECT_EQ(error, 3);
  EXPECT_TRUE(fs::exists(c / "OUT" / "EMPTY"));
  REMOVEDIR(dosFs, "C:\\OUT\\EMPTY", error);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(fs::exists(c / "OUT" / "EMPTY"));
  REMOVEDIR(dosFs, "C:\\OUT\\EMPTY", error);
  EXPECT_EQ(error, 3);
}

}  // namespace
}  // namespace qel
