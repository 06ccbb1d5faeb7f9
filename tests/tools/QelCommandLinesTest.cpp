// The exact command lines QEL builds, run through QEL's own command shell
// against the shipped PKZIP and PKUNZIP on temporary drives, results read
// back with Info-ZIP and Python.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "tools/ToolRunner.h"
#include "toolkit/screen/Console.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/shell/HostShell.h"
#include "toolkit/terminal/ScriptDevice.h"
#include "support/TempDrives.h"
#include "toolkit/dos/Drives.h"

namespace qel::ziptest {
namespace {

class QelCommandLinesTest : public qel::testing::TempDrives {
 protected:
  void SetUp() override {
    // The programs see the same drives and sign with a key of this test.
    setenv("QEL_DRIVES", ("C=" + c.string() + ";D=" + d.string()).c_str(), 1);
    setenv("QEL_SIGNING_KEY", (top / "QELMARK.KEY").c_str(), 1);
    setenv("QEL_BOARD_NAME", "Night Owl BBS", 1);
    file("c/BBS/AD.TXT", "Call Night Owl BBS!\r\n");
    file("c/BBS/COMMENT.TXT", "\x1b[1;36m\xC9\xCD\xBB Night Owl\r\n\xC8\xCD\xBC\x1b[0m\r\n\x1a");
    file("c/FILES/src/README.TXT", "Read me.\r\n");
    file("c/FILES/src/DOCS/MANUAL.DOC", std::string(4000, 'm'));
    ASSERT_EQ(run({"zip", "-q", "-r", "../GAME.ZIP", "."}, c / "FILES" / "src").status, 0);
    int error = -1;
    CHANGEDIR(dosFs, "C:\\FILES", error);
    ASSERT_EQ(error, 0);
  }
  void TearDown() override {
    unsetenv("QEL_DRIVES");
    unsetenv("QEL_SIGNING_KEY");
    unsetenv("QEL_BOARD_NAME");
    for (const char* name : {"QEL_SCAN_ENGINE", "QEL_SCAN_DATABASE", "QEL_SCAN_RUNTIME_DIR"}) unsetenv(name);
  }
  RunResult check(const std::vector<std::string>& argv) const { return run(argv, c / "FILES"); }

  ScriptDevice device;
  Console console{device};
  DosFs dosFs{dos::Drives(driveMap())};
  HostShell shell{console, dosFs, std::string(QEL_TOOLS_DIR) + ":/usr/bin:/bin"};
};

TEST_F(QelCommandLinesTest, ProcessingListingDeletionAndScanLinesDoWhatQelReliesOn) {
  const std::filesystem::path archive = c / "FILES" / "GAME.ZIP";
  const struct timespec old[2] = {{700000000, 0}, {700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, archive.c_str(), old, 0), 0);

  EXPECT_EQ(shell.run("PKZIP -!ka GAME.ZIP C:\\BBS\\AD.TXT > NUL"), 0);
  EXPECT_EQ(shell.run("PKZIP -!kz GAME.ZIP < C:\\BBS\\COMMENT.TXT > NUL"), 0);
  EXPECT_EQ(snapshot(archive).modified.tv_sec, 700000000);
  EXPECT_EQ(check({"unzip", "-tq", "GAME.ZIP"}).status, 0);
  EXPECT_EQ(check({"python3", "-c", "import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile('GAME.ZIP').comment)"}).out,
            "\x1b[1;36m\xC9\xCD\xBB Night Owl\r\n\xC8\xCD\xBC\x1b[0m\r\n");
  EXPECT_EQ(check({toolPath("PKUNZIP").string(), "-t", "GAME.ZIP"}).status, 0);

  EXPECT_EQ(shell.run("PKZIP -vb C:\\FILES\\GAME.ZIP > QELZIP.LIS"), 0);
  const std::string listing = readFile(c / "FILES" / "QELZIP.LIS");
  EXPECT_NE(listing.find("\n ------"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  DOCS/MANUAL.DOC\n"), std::string::npos) << listing;

  EXPECT_EQ(shell.run("PKZIP -d C:\\FILES\\GAME.ZIP DOCS/MANUAL.DOC > NUL"), 0);
  EXPECT_EQ(check({"zipinfo", "-1", "GAME.ZIP"}).out.find("DOCS/MANUAL.DOC"), std::string::npos);
  EXPECT_EQ(shell.run("PKZIP -!d GAME.ZIP QEL.PRO > NUL"), 0);
  EXPECT_EQ(shell.run("PKZIP -!z GAME.ZIP < NUL > NUL"), 0);
  EXPECT_EQ(check({toolPath("PKUNZIP").string(), "-t", "GAME.ZIP"}).status, 0);

  EXPECT_EQ(shell.run("PKUNZIP -dq GAME.ZIP C:\\FILES\\QEL-DIR > NUL"), 0);
  EXPECT_EQ(readFile(c / "FILES" / "QEL-DIR" / "AD.TXT"), "Call Night Owl BBS!\r\n");
  EXPECT_EQ(readFile(c / "FILES" / "QEL-DIR" / "README.TXT"), "Read me.\r\n");
}

// The virus scan's lines: unpack into the scratch directory, then SCAN each
// folder deepest first with the options as QEL appends them (" /A " and
// " /NOMEM " with their blanks), every call naming the same report file.
TEST_F(QelCommandLinesTest, UnpackAndScanLinesFindEicarInItsFolderAndReportEveryCall) {
  setenv("QEL_SCAN_ENGINE", "clamscan", 1);  // no daemon to outlive the test
  setenv("QEL_SCAN_DATABASE", (std::string(QEL_TOOLS_DIR) + "/signatures").c_str(), 1);
  setenv("QEL_SCAN_RUNTIME_DIR", (top / "scan").c_str(), 1);
  std::string eicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$";  // put together here, never stored whole
  eicar += "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
  file("c/FILES/virus/README.TXT", "clean\r\n");
  file("c/FILES/virus/My Docs/EICAR.TXT", eicar);
  ASSERT_EQ(run({"zip", "-q", "-r", "../VIRUS.ZIP", "."}, c / "FILES" / "virus").status, 0);

  ASSERT_EQ(shell.run("PKUNZIP -dq VIRUS.ZIP C:\\FILES\\QEL-DIR > NUL"), 0);
  const std::string folder = "C:\\FILES\\QEL-DIR\\" + dos::Drives(driveMap()).dosNameOf(c / "FILES" / "QEL-DIR" / "My Docs");
  const std::string report = " /REPORT C:\\FILES\\VIRUS.RPT";
  EXPECT_EQ(shell.run("SCAN " + folder + " /NOPAUSE /NOBREAK /NOMEM " + report), 0);  // a data file: skipped
  EXPECT_EQ(shell.run("SCAN " + folder + " /NOPAUSE /NOBREAK /A  /NOMEM " + report), 1);
  EXPECT_EQ(shell.run("SCAN C:\\FILES\\QEL-DIR /NOPAUSE /NOBREAK /A " + report), 0);
  EXPECT_EQ(shell.run("SCAN C:\\FILES\\QEL-DIR /NOPAUSE /NOBREAK"), 0);
  const std::string written = readFile(c / "FILES" / "VIRUS.RPT");
  EXPECT_NE(written.find(folder + "\\EICAR.TXT  Found: "), std::string::npos) << written;
  EXPECT_NE(written.find("Directory: C:\\FILES\\QEL-DIR\n"), std::string::npos) << written;
}

// Info-ZIP writing to a pipe puts sizes before a data descriptor, and with
// -fz writes ZIP64 local headers: ordinary archives that every line must
// take. A member whose own header names another file is still refused.
TEST_F(QelCommandLinesTest, StreamedAndZip64ArchivesGoThroughEveryLineButForgedHeadersDoNot) {
  ASSERT_EQ(run({"sh", "-c", "zip -q -r - . > ../STREAM.ZIP"}, c / "FILES" / "src").status, 0);
  ASSERT_EQ(run({"zip", "-q", "-fz", "-r", "../WIDE.ZIP", "."}, c / "FILES" / "src").status, 0);
  for (const std::string name : {"STREAM.ZIP", "WIDE.ZIP"}) {
    EXPECT_EQ(shell.run("PKZIP -!ka " + name + " C:\\BBS\\AD.TXT > NUL"), 0) << name;
    EXPECT_EQ(shell.run("PKZIP -!kz " + name + " < C:\\BBS\\COMMENT.TXT > NUL"), 0) << name;
    EXPECT_EQ(shell.run("PKZIP -vb C:\\FILES\\" + name + " > QELZIP.LIS"), 0) << name;
    EXPECT_EQ(shell.run("PKUNZIP -dq " + name + " C:\\FILES\\QEL-DIR > NUL"), 0) << name;
    EXPECT_EQ(readFile(c / "FILES" / "QEL-DIR" / "DOCS" / "MANUAL.DOC"), std::string(4000, 'm')) << name;
    std::filesystem::remove_all(c / "FILES" / "QEL-DIR");
    EXPECT_EQ(check({"unzip", "-tq", name}).status, 0) << name;
    EXPECT_EQ(check({toolPath("PKUNZIP").string(), "-t", name}).status, 0) << name;
  }

  std::string forged = readFile(c / "FILES" / "GAME.ZIP");
  const std::size_t local = forged.find("README.TXT");  // the first local header's name
  ASSERT_LT(local, forged.rfind("README.TXT"));
  forged.replace(local, 10, "README.EXE");
  writeFile(c / "FILES" / "FORGED.ZIP", forged);
  const Snapshot before = snapshot(c / "FILES" / "FORGED.ZIP");
  EXPECT_NE(shell.run("PKZIP -!d FORGED.ZIP QEL.PRO > NUL"), 0);
  EXPECT_EQ(snapshot(c / "FILES" / "FORGED.ZIP"), before);
  const RunResult tested = check({toolPath("PKUNZIP").string(), "-t", "FORGED.ZIP"});
  EXPECT_NE(tested.err.find("README.TXT has another name in its own header"), std::string::npos) << tested.err;
}

// The member names QEL takes from column 48 of the listing: every line after
// the first " ------" line but the last two.
std::vector<std::string> listedNames(const std::string& listing) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < listing.size();) {
    const std::size_t end = listing.find('\n', start);
    lines.push_back(listing.substr(start, end - start));
    start = end == std::string::npos ? listing.size() : end + 1;
  }
  std::size_t at = 0;
  while (at < lines.size() && lines[at].compare(0, 7, " ------") != 0) ++at;
  std::vector<std::string> names;
  for (std::size_t i = at + 1; i + 2 < lines.size(); ++i) names.push_back(lines[i].size() >= 48 ? lines[i].substr(47) : "");
  return names;
}

// Names made on other systems hold blanks, folders, control bytes and
// letters beyond CP437; QEL passes each as listed, unquoted, so the shell
// splits it into words and drops a trailing blank.
TEST_F(QelCommandLinesTest, EveryListedNameCanBeViewedAndDeletedAsQelPassesIt) {
  ASSERT_EQ(check({"python3", "-c", R"(
import zipfile
with zipfile.ZipFile('PYARC.ZIP', 'w', zipfile.ZIP_DEFLATED) as z:
    for name in ['READ ME.TXT', 'My Docs/notes.txt', 'two  blanks.txt', 'TRAIL.TXT ', 'ctl\x01.txt',
                 'caf\u00e9.txt', '\u65e5\u672c.txt', 'deep/er/file.bin', 'KEEP.TXT']:
        z.writestr(name, 'text of ' + name)
)"}).status, 0);
  ASSERT_EQ(shell.run("PKZIP -vb C:\\FILES\\PYARC.ZIP > QELZIP.LIS"), 0);
  const std::vector<std::string> names = listedNames(readFile(c / "FILES" / "QELZIP.LIS"));
  ASSERT_EQ(names.size(), 9u);
  for (const std::string& name : names) {
    if (name == "KEEP.TXT") continue;
    EXPECT_EQ(shell.run("PKUNZIP -cm PYARC.ZIP " + name), 0) << name;
    EXPECT_EQ(shell.run("PKZIP -d C:\\FILES\\PYARC.ZIP " + name + " > NUL"), 0) << name;
  }
  EXPECT_EQ(check({"unzip", "-tq", "PYARC.ZIP"}).status, 0);
  EXPECT_EQ(check({"zipinfo", "-1", "PYARC.ZIP"}).out, "KEEP.TXT\n");
}

// Words that name a member together and members each on their own are
// refused, never guessed; quotes make the name one word.
TEST_F(QelCommandLinesTest, NameThatMayBeOneOrSeveralIsRefusedUntilQuoted) {
  ASSERT_EQ(check({"python3", "-c", R"(
import zipfile
with zipfile.ZipFile('AB.ZIP', 'w') as z:
    for name in ['A', 'B', 'A B', 'C']:
        z.writestr(name, name)
)"}).status, 0);
  const Snapshot before = snapshot(c / "FILES" / "AB.ZIP");
  EXPECT_NE(shell.run("PKZIP -d C:\\FILES\\AB.ZIP A B > NUL"), 0);
  EXPECT_NE(shell.run("PKZIP -!d AB.ZIP A B > NUL"), 0);
  EXPECT_EQ(snapshot(c / "FILES" / "AB.ZIP"), before);
  EXPECT_EQ(shell.run("PKZIP -d C:\\FILES\\AB.ZIP \"A B\" > NUL"), 0);
  EXPECT_EQ(check({"zipinfo", "-1", "AB.ZIP"}).out, "A\nB\nC\n");
}

}  // namespace
}  // namespace qel::ziptest
