// Which archives the paths of qel --batch name: files by host or DOS path,
// directories as the ZIP list reads them, each archive once, and a line of
// its own for a path that cannot be processed.
#include <gtest/gtest.h>
#include <unistd.h>

#include "batch/archives/BatchArchives.h"
#include "support/TempDrives.h"
#include "toolkit/dos/DosFs.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// The smallest ZIP archive: an end record and nothing else.
const std::string kEmptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');

struct BatchArchives : testing::TempDrives {
  BatchArchives() {
    // Every archive gets the same empty-ZIP bytes, so only the names differ: the lower-case
    // "b.zip" comes back as B.ZIP, and the long name with spaces comes back under an alias.
    for (const char* name : {"b.zip", "A.ZIP", "A-1.ZIP", "Cool Game v1.2.zip"}) file(fs::path("c/FILES") / name, kEmptyZip);
    file("c/FILES/OTHER.TXT", "Notes, not an archive.");
    // A directory whose name ends in .ZIP is still listed, but it carries the problem "not a ZIP
    // archive (a directory)".
    dir("c/FILES/OLD.ZIP");
  }
  // Builds one line per collected archive, as "hostPath | directory | name | problem", so each
  // test compares the whole result with one vector.
  std::vector<std::string> described(const std::vector<std::string>& paths) {
    DosFs dosFs{dos::Drives(driveMap())};
    std::vector<std::string> lines;
    for (const BatchArchive& archive : collectArchives(dosFs, anchoredPaths(paths))) {
      // The host path is cut so it starts at "c/" and does not depend on the temporary root:
      // "/tmp/x/c/FILES/A.ZIP" gives "c/FILES/A.ZIP". A path with no "/c/" in it, such as
      // "D:\NOWHERE.ZIP", finds npos, so it starts at 0 and stays whole.
      std::string line = archive.hostPath.substr(archive.hostPath.find("/c/") == std::string::npos
                                                     ? 0
                                                     : archive.hostPath.find("/c/") + 1);
      line += " | " + archive.directory + " | " + archive.name + " | " + archive.problem;
      lines.push_back(line);
    }
    return lines;
  }
};

// The expected order A-1.ZIP, A.ZIP, b.zip, then the long name and OLD.ZIP is the ZIP list's
// order. Each DOS name is padded to 12 columns.
TEST_F(BatchArchives, ADirectoryGivesItsZipEntriesInListOrder) {
  EXPECT_EQ(described({(c / "FILES").string()}),
            (std::vector<std::string>{
                "c/FILES/A-1.ZIP | C:\\FILES | A-1.ZIP      | ",
                "c/FILES/A.ZIP | C:\\FILES | A.ZIP        | ",
                "c/FILES/b.zip | C:\\FILES | B.ZIP        | ",
                "c/FILES/Cool Game v1.2.zip | C:\\FILES | " + [&] {
                  // The alias of the long name is asked of dos::Drives, not written out, then
                  // padded to 12 columns like the others.
                  std::string alias = dos::Drives(driveMap()).dosNameOf(c / "FILES" / "Cool Game v1.2.zip");
                  alias.resize(12, ' ');
                  return alias;
                }() + " | ",
                "c/FILES/OLD.ZIP | C:\\FILES | OLD.ZIP      | not a ZIP archive (a directory)",
            }));
}

TEST_F(BatchArchives, FilesByHostOrDosPathEachArchiveOnce) {
  // The relative paths below resolve against c/FILES.
  std::filesystem::current_path(c / "FILES");
  // "A.ZIP", the lower-case DOS path and the absolute host path all name one archive, so it
  // appears once. "../FILES/b.zip" is also relative, and D:\NOWHERE.ZIP matches no file.
  EXPECT_EQ(described({"A.ZIP", "c:\\files\\a.zip", (c / "FILES" / "A.ZIP").string(), "../FILES/b.zip",
                       "D:\\NOWHERE.ZIP", "OTHER.TXT"}),
            (std::vector<std::string>{
                "c/FILES/A.ZIP | C:\\FILES | A.ZIP        | ",
                "c/FILES/b.zip | C:\\FILES | B.ZIP        | ",
                "D:\\NOWHERE.ZIP |  |  | not found",
                "c/FILES/OTHER.TXT | C:\\FILES | OTHER.TXT    | not a ZIP archive",
            }));
}

TEST_F(BatchArchives, APathOnNoDriveIsReportedNotProcessed) {
  // The process id keeps parallel runs from sharing the file. temp_directory_path lies outside the
  // drive map.
  const fs::path outside = fs::temp_directory_path() / ("qel-outside-" + std::to_string(::getpid()) + ".zip");
  std::ofstream(outside, std::ios::binary) << kEmptyZip;
  const std::vector<std::string> lines = described({outside.string()});
  // The file is removed before the check, so a failed expectation leaves nothing behind.
  fs::remove(outside);
  EXPECT_EQ(lines, (std::vector<std::string>{outside.string() + " |  |  | on no drive of the drive map (see QEL_DRIVES)"}));
}

}  // namespace
}  // namespace qel
