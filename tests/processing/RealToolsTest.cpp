// Command 1 from end to end with the shipped PKZIP, PKUNZIP and SCAN (on the
// EICAR test signatures) through QEL's own shell on temporary drives. The
// archives are checked afterwards with PKUNZIP -t and Python's zipfile.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>

#include "app/ProcessingStart.h"
#include "support/ProgramFixture.h"
#include "toolkit/shell/HostShell.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t kOldDate = 700000000;  // 1992

// Runs a host command in a directory; its standard output and exit status.
std::pair<std::string, int> hostRun(const fs::path& directory, const std::string& command) {
  const std::string line = "cd '" + directory.string() + "' && " + command + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int status = pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

struct RealTools : testing::ProgramFixture {
  void SetUp() override {
    setenv("QEL_DRIVES", ("C=" + c.string() + ";D=" + d.string()).c_str(), 1);
    setenv("QEL_SIGNING_KEY", (top / "QELMARK.KEY").c_str(), 1);
    setenv("QEL_BOARD_NAME", "Night Owl BBS", 1);
    setenv("QEL_SCAN_ENGINE", "clamscan", 1);  // no daemon to outlive the test
    setenv("QEL_SCAN_DATABASE", (std::string(QEL_TOOLS_DIR) + "/signatures").c_str(), 1);
    setenv("QEL_SCAN_RUNTIME_DIR", (top / "scan").c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"QEL_DRIVES", "QEL_SIGNING_KEY", "QEL_BOARD_NAME", "QEL_SCAN_ENGINE",
                             "QEL_SCAN_DATABASE", "QEL_SCAN_RUNTIME_DIR"}) {
      unsetenv(name);
    }
  }
  // Zips the files of a source folder into C:\FILES\<name>, dated 1992.
  void archive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
    dir("c/FILES");
    for (const auto& [path, content] : members) file("src/" + name + "/" + path, content);
    ASSERT_EQ(hostRun(top / "src" / name, "zip -q -r '" + (c / "FILES" / name).string() + "' .").second, 0);
    const struct timespec old[2] = {{kOldDate, 0}, {kOldDate, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (c / "FILES" / name).c_str(), old, 0), 0);
  }

  HostShell realShell{console, fs, std::string(QEL_TOOLS_DIR) + ":/usr/bin:/bin"};
  App realApp{console, fs, realShell};
};

TEST_F(RealTools, EveryArchiveStampedWithAdAndCommentScannedAndCleanedUp) {
  std::string eicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$";  // put together here, never stored whole
  eicar += "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
  const std::string comment = "\x1b[1;36m\xC9\xCD\xBB Night Owl BBS\r\n\xC8\xCD\xBC\x1b[0m\r\n";
  file("c/BBS/AD.TXT", "Call Night Owl BBS!\r\n");
  file("c/BBS/COMMENT.TXT", comment);
  archive("EICAR.ZIP", {{"README.TXT", "read me"}, {"EICAR.COM", eicar}});
  archive("FOLDERS.ZIP", {{"README.TXT", "top"}, {"DOCS/MANUAL.DOC", "manual"}, {"SRC/UTIL/UTIL.C", "int x;"}});
  archive("LOCKED.ZIP", {{"LOCKED.TXT", "locked"}});
  archive("PLAIN.ZIP", {{"PLAIN.TXT", "plain"}});
  fs::permissions(c / "FILES" / "LOCKED.ZIP", fs::perms::owner_read | fs::perms::group_read);
  const std::string lockedBefore = fileBytes(c / "FILES" / "LOCKED.ZIP");

  realApp.ConfigPath = "C:\\BBS\\QEL.CFG";
  realApp.AdFilePath = "C:\\BBS\\AD.TXT";
  Settings& settings = realApp.settings;
  settings = Settings{"Yes", "COMMENT.TXT", "Yes", "Yes", "Yes", "No", "No", "Yes", "AD.TXT", "Yes", "No"};
  ZipList& list = realApp.zipList;
  const char* names[] = {"EICAR.ZIP   ", "FOLDERS.ZIP ", "LOCKED.ZIP  ", "PLAIN.ZIP   "};
  for (int i = 1; i <= 4; ++i) list.names[i] = names[i - 1];
  list.foundCount = list.selectedCount = 4;
  int error = 0;
  CHANGEDIR(fs, "C:\\FILES", error);
  ASSERT_EQ(error, 0);

  // The board's key is there already: no caution before the run.
  ASSERT_EQ(hostRun(top, "'" + std::string(QEL_TOOLS_DIR) + "/PKZIP' '-!f'").second, 0);
  device.setPatience(600);
  device.after(300).type(" ");  // the scan's closing prompt
  device.after(1).type(" ");    // the outcome's prompt
  const RunOutcome outcome = startProcessing(realApp, fullScreenProcedures());
  showOutcome(realApp, outcome);
  EXPECT_EQ(outcome.failedFiles, 1);
  EXPECT_EQ(outcome.infectedFiles, 1);

  // The writable archives: stamped, with the ad file and the comment, old
  // date kept; the infected one has had its mark withdrawn.
  const fs::path files = c / "FILES";
  for (const char* name : {"EICAR.ZIP", "FOLDERS.ZIP", "PLAIN.ZIP"}) {
    const auto [tested, status] = hostRun(files, "'" + std::string(QEL_TOOLS_DIR) + "/PKUNZIP' -t " + name);
    if (std::string(name) == "EICAR.ZIP") {
      EXPECT_EQ(status, 3) << tested;
      EXPECT_NE(tested.find("No authenticity mark"), std::string::npos) << tested;
    } else {
      EXPECT_EQ(status, 0) << name << tested;
      EXPECT_NE(tested.find("Authentic files Verified!"), std::string::npos) << name << tested;
    }
    const auto [ad, adStatus] = hostRun(
        files, std::string("python3 -c \"import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile('") + name +
                   "').read('AD.TXT'))\"");
    EXPECT_EQ(ad, "Call Night Owl BBS!\r\n") << name;
    const auto [written, commentStatus] = hostRun(
        files, std::string("python3 -c \"import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile('") + name +
                   "').comment)\"");
    EXPECT_EQ(written, comment) << name;
    struct stat info {};
    ASSERT_EQ(stat((files / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, kOldDate) << name;
  }
  // The read-only archive: untouched, and shown as failed.
  EXPECT_EQ(fileBytes(files / "LOCKED.ZIP"), lockedBefore);
  bool lockedFailed = false;
  for (const Cells& frame : device.frames) {
    lockedFailed = lockedFailed || (testing::cellText(frame, 16, 32, 43) == "LOCKED.ZIP  " &&
                                    testing::cellText(frame, 18, 32, 37) == "FAILED");
  }
  EXPECT_TRUE(lockedFailed);
  // An infection outweighs a failure on the outcome line.
  EXPECT_TRUE(frameShowing(22, " Task Completed - 1 of 4 INFECTED!"));

  // The scan: EICAR found, reported and listed; nothing left behind.
  const std::string report = fileBytes(files / "VIRUS.RPT");
  EXPECT_NE(report.find("EICAR.COM  Found: "), std::string::npos) << report;
  EXPECT_NE(report.find("Archive: C:\\FILES\\EICAR.ZIP\nSCAN report "), std::string::npos) << report;
  EXPECT_NE(report.find("Archive: C:\\FILES\\PLAIN.ZIP\nSCAN report "), std::string::npos) << report;
  EXPECT_TRUE(everShown("INFECTED: EICAR.ZIP - mark withdrawn"));
  EXPECT_FALSE(everShown("NOT SCANNED"));
  EXPECT_FALSE(fs::exists(files / "QEL-DIR"));
  const std::string log = fileBytes(c / "BBS" / "QEL.LOG");
  EXPECT_NE(log.find("archive is read-only"), std::string::npos) << log;
  EXPECT_NE(log.find("PKZIP -kw EICAR.ZIP > NUL\n  exit status 0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("INFECTED: EICAR.ZIP - mark withdrawn\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace qel
