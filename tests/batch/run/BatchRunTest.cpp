// The unattended run over the engine with a recording shell: the scan in
// the private scratch directory first, then command 1's command lines for
// the archives found clean only, one QEL.LOG block per directory written
// whole, a stop between programs, and the lines and exit status it reports.
// Nothing is drawn and no key read.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>

#include "batch/archives/BatchArchives.h"
#include "batch/run/BatchRun.h"
#include "support/ProgramFixture.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

struct BatchRun : testing::ProgramFixture {
  BatchRun() {
    dir("c/FILES");
    dir("c/MORE");
    dir("d/SCRATCH");
    file("c/QEL/AD.TXT", "ad");
    app.AdFilePath = "C:\\QEL\\AD.TXT";
    app.settings = Settings{"No", "", "Yes", "No", "No", "Yes", "No", "Yes", "AD.TXT", "Yes", "No"};
    setup.scan = true;
    setup.scratchPath = "D:\\SCRATCH\\QEL-DIR";
    setup.stopRequested = [this] { return stopAt != 0 && shell.calls().size() >= stopAt; };
    setup.stopCause = [] { return std::string("by SIGTERM"); };
    setup.out = &out;
    setup.err = &err;
    shell.onRun([this](const std::string& line, bool) { return programRun(line); });
  }

  // PKUNZIP unpacks a folder with one file; SCAN finds EICAR in archives
  // whose name starts with "BAD".
  int programRun(const std::string& line) {
    logDuringRun.push_back(fileBytes(c / "QEL" / "QEL.LOG"));
    if (line.rfind("PKUNZIP", 0) == 0) {
      unpacking = line.substr(12, line.find(' ', 12) - 12);
      file("d/SCRATCH/QEL-DIR/DOCS/A.TXT");
      file("d/SCRATCH/QEL-DIR/EICAR.COM");
      return 0;
    }
    if (line.rfind("SCAN D:\\SCRATCH\\QEL-DIR ", 0) == 0 && unpacking.rfind("BAD", 0) == 0) {
      shell.write("D:\\SCRATCH\\QEL-DIR\\EICAR.COM  Found: Eicar-Test-Signature\n");
      return 1;
    }
    return 0;
  }

  BatchArchive archive(const std::string& directory, const std::string& name) {
    std::string padded = name;
    padded.resize(12, ' ');
    return {"/bbs/" + name, directory, padded, {}};
  }
  int run(const std::vector<BatchArchive>& archives) { return runBatch(app, archives, setup); }
  fs::path c_log() const { return c / "QEL" / "QEL.LOG"; }
  std::vector<std::string> outLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  BatchRunSetup setup;
  std::ostringstream out;
  std::ostringstream err;
  std::size_t stopAt = 0;  // stop once this many programs have run
  std::string unpacking;
  std::vector<std::string> logDuringRun;
};

TEST_F(BatchRun, EachDirectoryIsScannedThenOnlyItsCleanArchivesAreStamped) {
  dir("c/FILES/QEL-DIR");  // the full-screen scratch of the work directory is no concern of a batch run
  const int status = run({archive("C:\\FILES", "GAME.ZIP"), archive("C:\\FILES", "BAD.ZIP"),
                          {"/bbs/gone.zip", {}, {}, "not found"}, archive("C:\\MORE", "TOOLS.ZIP")});
  EXPECT_EQ(status, 1);
  const std::vector<std::string> expected = {
      "PKUNZIP -dq GAME.ZIP D:\\SCRATCH\\QEL-DIR > NUL",  "SCAN D:\\SCRATCH\\QEL-DIR\\DOCS /NOPAUSE /NOBREAK",
      "SCAN D:\\SCRATCH\\QEL-DIR /NOPAUSE /NOBREAK",      "PKUNZIP -dq BAD.ZIP D:\\SCRATCH\\QEL-DIR > NUL",
      "SCAN D:\\SCRATCH\\QEL-DIR\\DOCS /NOPAUSE /NOBREAK", "SCAN D:\\SCRATCH\\QEL-DIR /NOPAUSE /NOBREAK",
      "PKZIP -!ka GAME.ZIP C:\\QEL\\AD.TXT > NUL",        "PKZIP -!kz GAME.ZIP < NUL > NUL",
      "PKUNZIP -dq TOOLS.ZIP D:\\SCRATCH\\QEL-DIR > NUL", "SCAN D:\\SCRATCH\\QEL-DIR\\DOCS /NOPAUSE /NOBREAK",
      "SCAN D:\\SCRATCH\\QEL-DIR /NOPAUSE /NOBREAK",      "PKZIP -!ka TOOLS.ZIP C:\\QEL\\AD.TXT > NUL",
      "PKZIP -!kz TOOLS.ZIP < NUL > NUL"};
  EXPECT_EQ(shell.commandLines(), expected);
  EXPECT_EQ(outLines(), (std::vector<std::string>{
                            "/bbs/GAME.ZIP: stamped, ad added, comment cleared, clean",
                            "/bbs/BAD.ZIP: INFECTED (Eicar-Test-Signature), not stamped",
                            "/bbs/gone.zip: NOT PROCESSED (not found)",
                            "/bbs/TOOLS.ZIP: stamped, ad added, comment cleared, clean"}));
  EXPECT_EQ(err.str(), "qel: /bbs/gone.zip: not found\n");
  EXPECT_TRUE(fs::is_directory(c / "FILES" / "QEL-DIR"));
  EXPECT_FALSE(fs::exists(d / "SCRATCH" / "QEL-DIR"));

  // One block per directory, each appended whole once its archives are done.
  const std::string log = fileBytes(c / "QEL" / "QEL.LOG");
  const std::size_t second = log.find("=== QEL processing run", 1);
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_NE(log.find("Work directory: C:\\FILES\nVirus scan of 2 files\n"), std::string::npos) << log;
  EXPECT_NE(log.find("INFECTED: BAD.ZIP\nVirus scan completed\nPKZIP -!ka GAME.ZIP"), std::string::npos) << log;
  EXPECT_NE(log.find("Processed 1 files, 0 FAILED\n=== QEL processing run"), std::string::npos) << log;
  EXPECT_EQ(log.find("Work directory: C:\\MORE\n"), log.find('\n', second) + 1) << log;
  for (std::size_t call = 0; call < 8; ++call) EXPECT_EQ(logDuringRun[call], "") << "QEL.LOG written during call " << call;
  EXPECT_EQ(device.presents(), 0);
  EXPECT_EQ(device.pendingKeys(), 0u);
}

TEST_F(BatchRun, AStopEndsTheRunBetweenProgramsAndSaysSoOnce) {
  struct Case {
    std::size_t stopAt;  // programs run when the stop is noticed
    int status;
    std::vector<std::string> lines;
    std::string logEnd;
  };
  const Case cases[] = {
      // During GAME.ZIP's unpack: its folders are removed unscanned, nothing is stamped.
      {1,
       2,
       {"/bbs/GAME.ZIP: NOT SCANNED (scan stopped by SIGTERM), not stamped",
        "/bbs/BAD.ZIP: NOT PROCESSED (stopped by SIGTERM)", "/bbs/TOOLS.ZIP: NOT PROCESSED (stopped by SIGTERM)"},
       "NOT SCANNED: GAME.ZIP - scan stopped by SIGTERM\nVirus scan stopped by SIGTERM after 1 of 2 files\n"},
      // During GAME.ZIP's stamp: its comment step still runs.
      {7,
       1,
       {"/bbs/GAME.ZIP: stamped, ad added, comment cleared, clean",
        "/bbs/BAD.ZIP: INFECTED (Eicar-Test-Signature), not stamped",
        "/bbs/TOOLS.ZIP: NOT PROCESSED (stopped by SIGTERM)"},
       "Processed 1 files, 0 FAILED\n"},
  };
  for (const Case& c : cases) {
    shell = RecordingShell();
    shell.onRun([this](const std::string& line, bool) { return programRun(line); });
    out.str("");
    err.str("");
    fs::remove(c_log());
    stopAt = c.stopAt;
    const int status =
        run({archive("C:\\FILES", "GAME.ZIP"), archive("C:\\FILES", "BAD.ZIP"), archive("C:\\MORE", "TOOLS.ZIP")});
    EXPECT_EQ(status, c.status) << c.stopAt;
    EXPECT_EQ(outLines(), c.lines) << c.stopAt;
    EXPECT_EQ(err.str(), "") << c.stopAt;  // the caller says once that the run was stopped
    const std::string log = fileBytes(c_log());
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), c.logEnd.size())), c.logEnd) << log;
    EXPECT_EQ(log.find("TOOLS.ZIP"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(d / "SCRATCH" / "QEL-DIR")) << c.stopAt;
  }
}

// An archive that PKUNZIP could not unpack whole is never scanned: what it
// left is removed unscanned, and it is not stamped.
TEST_F(BatchRun, AnArchiveNotUnpackedWholeIsNeitherScannedNorStamped) {
  shell.onRun([this](const std::string& line, bool) {
    if (line.rfind("PKUNZIP -dq DAMAGED.ZIP", 0) == 0) {
      file("d/SCRATCH/QEL-DIR/HALF.EXE");
      shell.write("PKUNZIP: HALF.EXE: cannot read the member: its compressed data is damaged\n");
      return 1;
    }
    return programRun(line);
  });
  EXPECT_EQ(run({archive("C:\\FILES", "DAMAGED.ZIP")}), 2);
  EXPECT_EQ(shell.commandLines(), (std::vector<std::string>{"PKUNZIP -dq DAMAGED.ZIP D:\\SCRATCH\\QEL-DIR > NUL"}));
  EXPECT_EQ(outLines(), (std::vector<std::string>{
                            "/bbs/DAMAGED.ZIP: NOT SCANNED (PKUNZIP: HALF.EXE: cannot read the member: its compressed "
                            "data is damaged), not stamped"}));
  EXPECT_FALSE(fs::exists(d / "SCRATCH" / "QEL-DIR"));
}

// Nothing but the EICAR test set: no archive counts as scanned, none is
// stamped, and the run says so once (its caller), not per archive.
TEST_F(BatchRun, TestSignaturesAloneScanNothingAndStampNothing) {
  setup.testSignaturesOnly = true;
  setup.json = true;
  EXPECT_EQ(run({archive("C:\\FILES", "GAME.ZIP"), archive("C:\\FILES", "BAD.ZIP")}), 2);
  EXPECT_TRUE(shell.commandLines().empty());
  ASSERT_EQ(outLines().size(), 2u);
  for (const std::string& line : outLines()) {
    EXPECT_NE(line.find("\"status\":2,\"processed\":false,\"stamp\":\"withheld\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"scan\":\"not scanned\",\"findings\":[],"
                        "\"scan_error\":\"only the EICAR test signatures are installed\"}"),
              std::string::npos)
        << line;
  }
  EXPECT_EQ(err.str(), "");
}

// The identity is looked at right before each directory's first stamp (its
// caller says each thing once), and what it says goes with the next
// archive's JSON; a run that stamps nothing asks nothing.
TEST_F(BatchRun, TheIdentityIsCheckedBeforeTheFirstStamp) {
  setup.json = true;
  std::vector<std::size_t> callsBefore;
  setup.beforeFirstStamp = [&](RunLog&) {
    callsBefore.push_back(shell.calls().size());
    return std::vector<std::string>{"no board name is set"};
  };
  run({archive("C:\\FILES", "BAD.ZIP"), archive("C:\\FILES", "GAME.ZIP"), archive("C:\\MORE", "TOOLS.ZIP")});
  // Both archives of C:\FILES unpacked and scanned, nothing stamped yet; then TOOLS.ZIP's scan.
  EXPECT_EQ(callsBefore, (std::vector<std::size_t>{6, 11}));
  const std::vector<std::string> lines = outLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("\"notices\":[\"no board name is set\"]"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find("notices"), std::string::npos) << lines[1];
  int asked = 0;
  setup.beforeFirstStamp = [&](RunLog&) {
    ++asked;
    return std::vector<std::string>{};
  };

  setup.testSignaturesOnly = true;
  run({archive("C:\\FILES", "GAME.ZIP")});
  EXPECT_EQ(asked, 0);
}

TEST_F(BatchRun, FailedStepsAndScansGiveStatusTwoWithTheProgramsWordsOnStandardError) {
  setup.scan = false;
  shell.onRun([this](const std::string& line, bool) {
    if (line.find("LOCKED.ZIP") == std::string::npos || line.find("-!kz") != std::string::npos) return 0;
    shell.write("PKZIP: LOCKED.ZIP: archive is read-only\n");
    return 1;
  });
  EXPECT_EQ(run({archive("C:\\FILES", "LOCKED.ZIP"), archive("C:\\FILES", "GAME.ZIP")}), 2);
  EXPECT_EQ(outLines(), (std::vector<std::string>{
                            "/bbs/LOCKED.ZIP: stamp FAILED (no ad added), comment cleared, scan off",
                            "/bbs/GAME.ZIP: stamped, ad added, comment cleared, scan off"}));
  EXPECT_EQ(err.str(), "qel: /bbs/LOCKED.ZIP: PKZIP: LOCKED.ZIP: archive is read-only\n");
  EXPECT_EQ(fileBytes(c_log()).find("Virus scan"), std::string::npos);
}

// On two lanes each archive is unpacked into its lane's own folder and the
// lanes work side by side; the lines, QEL.LOG and VIRUS.RPT still come in
// the archives' order, and the lanes' own reports are gone.
TEST_F(BatchRun, OnTwoLanesTheArchivesGoSideBySideAndTheirReportsInOrder) {
  app.settings.noReport = "No";
  setup.reportDirectory = "C:\\QEL";
  std::mutex lock;
  std::condition_variable met;
  int unpacking = 0;
  bool together = false;
  RecordingShell laneShells[2];
  std::string unpackingOn[2];  // each lane's archive, written by that lane alone
  for (int lane = 0; lane < 2; ++lane) {
    const std::string folder = "SCRATCH\\L" + std::to_string(lane + 1);
    dir("d/SCRATCH/L" + std::to_string(lane + 1));
    RecordingShell& laneShell = laneShells[lane];
    laneShell.onRun([&, lane, folder](const std::string& line, bool) {
      if (line.rfind("PKUNZIP", 0) == 0) {
        unpackingOn[lane] = line.substr(12, line.find(' ', 12) - 12);
        std::unique_lock guard(lock);
        if (++unpacking <= 2) {  // the first two unpacks wait for each other
          met.notify_all();
          together |= met.wait_for(guard, std::chrono::seconds(20), [&] { return unpacking >= 2; });
        }
        file("d/SCRATCH/L" + std::to_string(lane + 1) + "/QEL-DIR/DOCS/A.TXT");
        return 0;
      }
      if (line.rfind("SCAN D:\\" + folder + "\\QEL-DIR /", 0) == 0 && unpackingOn[lane] == "BAD.ZIP") {
        laneShell.write("D:\\" + folder + "\\QEL-DIR\\EICAR.COM  Found: Eicar-Test-Signature\n");
        return 1;
      }
      return 0;
    });
    setup.lanes.push_back({&laneShell, "D:\\" + folder + "\\QEL-DIR", "D:\\" + folder,
                           d / "SCRATCH" / ("L" + std::to_string(lane + 1)) / "VIRUS.RPT"});
  }
  const std::vector<std::string> names = {"GAME.ZIP", "BAD.ZIP", "TOOLS.ZIP", "NICE.ZIP"};
  std::vector<BatchArchive> archives;
  for (const std::string& name : names) archives.push_back(archive("C:\\FILES", name));
  EXPECT_EQ(run(archives), 1);

  EXPECT_TRUE(together);
  EXPECT_EQ(outLines(), (std::vector<std::string>{"/bbs/GAME.ZIP: stamped, ad added, comment cleared, clean",
                                                  "/bbs/BAD.ZIP: INFECTED (Eicar-Test-Signature), not stamped",
                                                  "/bbs/TOOLS.ZIP: stamped, ad added, comment cleared, clean",
                                                  "/bbs/NICE.ZIP: stamped, ad added, comment cleared, clean"}));
  std::size_t calls = 0;
  for (int lane = 0; lane < 2; ++lane) {
    for (const std::string& line : laneShells[lane].commandLines()) {
      const bool ownFolder = line.find("D:\\SCRATCH\\L" + std::to_string(lane + 1) + "\\QEL-DIR") != std::string::npos;
      EXPECT_TRUE(line.rfind("PKZIP", 0) == 0 || ownFolder) << line;
    }
    calls += laneShells[lane].commandLines().size();
    EXPECT_FALSE(fs::exists(d / "SCRATCH" / ("L" + std::to_string(lane + 1)) / "VIRUS.RPT"));
    EXPECT_FALSE(fs::exists(d / "SCRATCH" / ("L" + std::to_string(lane + 1)) / "QEL-DIR"));
  }
  EXPECT_EQ(calls, 4u * 3 + 3u * 2);  // unpack and two SCANs each; two PKZIP steps for the clean three
  EXPECT_TRUE(shell.commandLines().empty());

  const auto inOrder = [&names](const std::string& text, const std::string& before, const std::string& after) {
    std::size_t at = 0;
    for (const std::string& name : names) {
      const std::size_t found = text.find(before + name + after, at);
      if (found == std::string::npos) return false;
      at = found + 1;
    }
    return true;
  };
  const std::string report = fileBytes(c / "QEL" / "VIRUS.RPT");
  EXPECT_TRUE(inOrder(report, "Archive: C:\\FILES\\", "\n")) << report;
  const std::string log = fileBytes(c_log());
  EXPECT_TRUE(inOrder(log, "PKUNZIP -dq ", " ")) << log;
  EXPECT_NE(log.find("INFECTED: BAD.ZIP"), std::string::npos) << log;
  EXPECT_LT(log.find("PKZIP -!ka GAME.ZIP"), log.find("PKZIP -!ka TOOLS.ZIP")) << log;
  EXPECT_LT(log.find("PKZIP -!ka TOOLS.ZIP"), log.find("PKZIP -!ka NICE.ZIP")) << log;
  EXPECT_LT(log.find("PKUNZIP -dq NICE.ZIP"), log.find("PKZIP -!ka GAME.ZIP")) << log;  // scans, then stamps
}

// The unattended run can give PKZIP both steps in one call: one write of
// each archive; a failed call is both steps' failure, said once.
TEST_F(BatchRun, OneRewriteStampsAndCommentsInOnePkzipCall) {
  setup.scan = false;
  setup.oneRewrite = true;
  app.settings.addComment = "Yes";
  app.settings.commentFile = "COMMENT.TXT";
  shell.onRun([this](const std::string& line, bool) {
    if (line.find("LOCKED.ZIP") == std::string::npos) return 0;
    shell.write("PKZIP: LOCKED.ZIP: archive is read-only\n");
    return 1;
  });
  EXPECT_EQ(run({archive("C:\\FILES", "LOCKED.ZIP"), archive("C:\\FILES", "GAME.ZIP")}), 2);
  EXPECT_EQ(shell.commandLines(), (std::vector<std::string>{
                                      "PKZIP -!kaz LOCKED.ZIP C:\\QEL\\AD.TXT < C:\\QEL\\COMMENT.TXT > NUL",
                                      "PKZIP -!kaz GAME.ZIP C:\\QEL\\AD.TXT < C:\\QEL\\COMMENT.TXT > NUL"}));
  EXPECT_EQ(outLines(), (std::vector<std::string>{
                            "/bbs/LOCKED.ZIP: stamp FAILED (no ad added), comment FAILED, scan off",
                            "/bbs/GAME.ZIP: stamped, ad added, comment set, scan off"}));
  EXPECT_EQ(err.str(), "qel: /bbs/LOCKED.ZIP: PKZIP: LOCKED.ZIP: archive is read-only\n");

  app.settings.insertAd = "No";
  app.settings.addComment = "No";
  shell = RecordingShell();
  run({archive("C:\\FILES", "GAME.ZIP")});
  EXPECT_EQ(shell.commandLines(), (std::vector<std::string>{"PKZIP -!kdz GAME.ZIP QEL.PRO < NUL > NUL"}));
}

}  // namespace
}  // namespace qel
