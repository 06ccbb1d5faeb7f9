// The virus scan on its scrolling log, with a recording shell whose PKUNZIP
// unpacks fixed trees into the scratch directory: the command lines and
// their order, the walk deepest first, what is removed and what is left
// alone, the findings and the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "processing/engine/EngineSettings.h"
#include "processing/panels/ScanLog.h"
#include "processing/engine/VirusScan.h"
#include "support/ProgramFixture.h"

namespace qel {
namespace {

namespace fs = std::filesystem;
using testing::cellText;
using testing::attrAt;
using testing::showsAt;

// Fixture that starts each test in C:\FILES with scanAll, noMemCheck and sound set to "No" and
// noReport set to "Yes", so SCAN gets only its two fixed switches. Every program the scan starts
// goes to programRun.
struct VirusScan : testing::ProgramFixture {
  VirusScan() {
    dir("c/FILES");
    int error = 0;
    // The scratch tree the tests check is C:\FILES\QEL-DIR, so the work directory has to be
    // C:\FILES before any scan runs.
    CHANGEDIR(fs, "C:\\FILES", error);
    for (std::string* value : {&app.settings.scanAll, &app.settings.noMemCheck, &app.settings.sound}) *value = "No";
    app.settings.noReport = "Yes";
    // One key is queued because every scan ends on a "Press Any Key" prompt;
    // TheLogScreenWithAllWell checks afterwards that no key is left.
    device.type(" ");  // the closing prompt
    shell.onRun([this](const std::string& line, bool) { return programRun(line); });
  }

  // What PKUNZIP unpacks for each archive (paths below QEL-DIR), and what
  // SCAN says and returns for each directory.
  std::map<std::string, std::vector<std::string>> contents;
  // An archive missing here unpacks with status 0 and prints nothing. An archive present here also
  // makes PKUNZIP print a message, even when its status is 0.
  std::map<std::string, int> unpackStatus;
  // Read only for archives that also have an entry in unpackStatus.
  std::map<std::string, std::string> unpackMessage;  // instead of "not a ZIP archive"
  // Keyed by the DOS directory exactly as it stands on the SCAN line, e.g.
  // "C:\FILES\QEL-DIR\DOCS". A directory missing here gets status 0.
  std::map<std::string, int> scanStatus;
  // Directories SCAN saw, each with its subdirectories at that moment.
  std::vector<std::pair<std::string, int>> scannedWithSubdirectories;

  // Fakes PKUNZIP, SCAN and the PKZIP mark removal by the start of the command line. Any other
  // line returns 0 and writes nothing.
  int programRun(const std::string& line) {
    const std::string unpack = "PKUNZIP -dq ";
    if (line.rfind(unpack, 0) == 0) {
      // The archive name is the text between the prefix and the next blank. For "PKUNZIP -dq
      // GAME.ZIP C:\FILES\QEL-DIR > NUL" it is "GAME.ZIP".
      const std::string name = line.substr(unpack.size(), line.find(' ', unpack.size()) - unpack.size());
      // Members are written before the status is looked at, so a failing archive still leaves its
      // files behind; that is how BAD.ZIP's partial unpack is made. operator[] gives an unknown
      // archive an empty list, so it unpacks nothing.
      for (const std::string& member : contents[name]) file("c/FILES/QEL-DIR/" + member, "data of " + member);
      if (unpackStatus.count(name) != 0)
        shell.write(unpackMessage.count(name) != 0 ? unpackMessage[name] : "PKUNZIP: " + name + ": not a ZIP archive\n");
      return unpackStatus.count(name) != 0 ? unpackStatus[name] : 0;
    }
    if (line.rfind("SCAN ", 0) == 0) {
      // Only the directory is kept; the switches after the next blank are dropped.
      const std::string directory = line.substr(5, line.find(' ', 5) - 5);
      fs::path host;
      // The DOS path is mapped to its host path so that the host folder can be listed.
      fs.drives().resolveExisting(directory, host);
      int subdirectories = 0;
      // Counts only the direct subfolders present at the moment SCAN runs. A deepest-first walk
      // that removes each folder once it is scanned gives 0 for every call.
      for (const auto& entry : fs::directory_iterator(host)) subdirectories += entry.is_directory() ? 1 : 0;
      // Kept in call order; the ordering checks below and the stop counts read this list.
      scannedWithSubdirectories.emplace_back(directory, subdirectories);
      shell.write("Scanning " + directory + "\n");
      return scanStatus.count(directory) != 0 ? scanStatus[directory] : 0;
    }
    const std::string withdraw = "PKZIP -kw ";
    if (line.rfind(withdraw, 0) == 0) {
      const std::string name = line.substr(withdraw.size(), line.find(' ', withdraw.size()) - withdraw.size());
      // Taking a mark off succeeds quietly unless the archive is listed in withdrawRefused. A
      // listed archive gets a message and status 1, which shows up after "mark NOT withdrawn:" in
      // the findings.
      if (withdrawRefused.count(name) == 0) return 0;
      shell.write("PKZIP: " + name + ": archive is read-only; not changed\n");
      return 1;
    }
    return 0;
  }
  std::set<std::string> withdrawRefused;  // archives whose mark PKZIP does not take off

  // Pads each name with blanks to 12 characters, e.g. "A.ZIP" plus seven blanks, the width the
  // other tests pass as "GAME.ZIP    ". A fresh ScanLog on the app is the observer, so the scan
  // draws on the console. Only the findings are returned.
  std::vector<ScanFinding> scan(std::initializer_list<const char*> list) {
    std::vector<std::string> names;
    for (const char* name : list) {
      std::string padded = name;
      // resize also cuts a longer name down to 12 characters.
      padded.resize(12, ' ');
      names.push_back(padded);
    }
    ScanLog screen(app);
    return VIRUSSCAN(fs, shell, names, fullScreenScanPlan(app, workDir()), screen, log).findings;
  }
  // Keeps only the SCAN calls and drops the PKUNZIP and PKZIP lines, in the order they ran.
  std::vector<std::string> scanLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : shell.commandLines()) {
      if (line.rfind("SCAN ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  // Returns the first row whose whole text matches, or 0 when no row does; callers guard this with
  // ASSERT_GT.
  int rowShowing(const std::string& text) const {
    for (int r = 1; r <= kRows; ++r) {
      if (testing::rowText(console, r) == text) return r;
    }
    return 0;
  }

  // Starts default-built; FindingsAreListedAfterTheBannerAndLogged replaces it with one that
  // writes C:\QEL\QEL.LOG.
  RunLog log;
};

// GAME.ZIP makes DOCS, SRC and SRC\UTIL under the root, so four SCAN calls. Each must find no
// subfolders left, which shows that a folder goes only after everything below it has been scanned
// and removed.
TEST_F(VirusScan, FoldersAreScannedDeepestFirstEachOnceThenRemoved) {
  contents["GAME.ZIP"] = {"README.TXT", "DOCS/MANUAL.DOC", "SRC/MAIN.C", "SRC/UTIL/UTIL.C"};
  EXPECT_TRUE(scan({"GAME.ZIP"}).empty());

  EXPECT_EQ(shell.commandLines().front(), "PKUNZIP -dq GAME.ZIP C:\\FILES\\QEL-DIR > NUL");
  std::vector<std::string> scanned;
  for (const auto& [directory, subdirectories] : scannedWithSubdirectories) {
    scanned.push_back(directory);
    EXPECT_EQ(subdirectories, 0) << directory << " was scanned before its folders were gone";
  }
  // Siblings come in the order the directory search gives them.
  const auto at = [&](const std::string& d) { return std::find(scanned.begin(), scanned.end(), d) - scanned.begin(); };
  ASSERT_EQ(scanned.size(), 4u);
  EXPECT_LT(at("C:\\FILES\\QEL-DIR\\SRC\\UTIL"), at("C:\\FILES\\QEL-DIR\\SRC"));
  // DOCS may come before or after the SRC branch but never last. Last place belongs to the root.
  EXPECT_LT(at("C:\\FILES\\QEL-DIR\\DOCS"), 3);
  EXPECT_EQ(scanned.back(), "C:\\FILES\\QEL-DIR");
  // With every optional switch off, each SCAN line is just the directory plus " /NOPAUSE
  // /NOBREAK".
  for (const std::string& line : scanLines()) EXPECT_EQ(line, "SCAN " + line.substr(5, line.find(' ', 5) - 5) + " /NOPAUSE /NOBREAK");
  EXPECT_FALSE(fs::exists(c / "FILES" / "QEL-DIR"));
}

// SCAN's switches come in a fixed order, each optional one followed by a blank.
TEST_F(VirusScan, OptionsInTheirOrderAndOneReportPathForEveryCall) {
  struct Case {
    const char* scanAll;
    const char* noMemCheck;
    const char* noReport;
    std::string options;
  };
  // The fourth case shows that lower-case "no" leaves /REPORT out, just as "Yes" does. In every
  // case with a report, both SCAN calls name the same C:\FILES\VIRUS.RPT.
  const Case cases[] = {
      {"No", "No", "Yes", " /NOPAUSE /NOBREAK"},
      {"Yes", "Yes", "No", " /NOPAUSE /NOBREAK /A  /NOMEM  /REPORT C:\\FILES\\VIRUS.RPT"},
      {"Yes", "No", "No", " /NOPAUSE /NOBREAK /A  /REPORT C:\\FILES\\VIRUS.RPT"},
      {"No", "Yes", "no", " /NOPAUSE /NOBREAK /NOMEM "},
  };
  for (const Case& c : cases) {
    // A new shell and App for each case, so each case sees only its own command lines and
    // settings.
    RecordingShell fresh;
    App runApp{console, fs, fresh};
    runApp.settings.scanAll = c.scanAll;
    runApp.settings.noMemCheck = c.noMemCheck;
    runApp.settings.noReport = c.noReport;
    fresh.onRun([this](const std::string& line, bool) {
      // One file in DOCS gives exactly two SCAN calls, DOCS and then the root, which is the pair
      // the expected lines list.
      if (line.rfind("PKUNZIP", 0) == 0) file("c/FILES/QEL-DIR/DOCS/A.TXT");
      return 0;
    });
    // Each case's closing prompt needs its own key.
    device.type(" ");
    // A plain ScanObserver is passed, so these runs draw nothing through a ScanLog.
    ScanObserver quiet;
    VIRUSSCAN(fs, fresh, std::vector<std::string>{"GAME.ZIP    "}, fullScreenScanPlan(runApp, "C:\\FILES"), quiet, log);
    EXPECT_EQ(fresh.commandLines(),
              (std::vector<std::string>{"PKUNZIP -dq GAME.ZIP C:\\FILES\\QEL-DIR > NUL",
                                        "SCAN C:\\FILES\\QEL-DIR\\DOCS" + c.options, "SCAN C:\\FILES\\QEL-DIR" + c.options}))
        << c.scanAll << c.noMemCheck << c.noReport;
  }
}

TEST_F(VirusScan, ARootWorkDirectoryJoinsWithOneBackslash) {
  int error = 0;
  CHANGEDIR(fs, "C:\\", error);
  app.settings.noReport = "No";
  shell.onRun([this](const std::string& line, bool) {
    if (line.rfind("PKUNZIP", 0) == 0) file("c/QEL-DIR/A.TXT");
    return 0;
  });
  scan({"A.ZIP"});
  EXPECT_EQ(shell.commandLines(), (std::vector<std::string>{"PKUNZIP -dq A.ZIP C:\\QEL-DIR > NUL",
                                                            "SCAN C:\\QEL-DIR /NOPAUSE /NOBREAK /REPORT C:\\VIRUS.RPT"}));
  EXPECT_FALSE(fs::exists(c / "QEL-DIR"));
}

// ONE holds only the folder TWO. It is still scanned once TWO is gone and it is empty, and then it
// is removed.
TEST_F(VirusScan, AFolderHoldingOnlyFoldersIsScannedEmptyAndRemoved) {
  contents["DEEP.ZIP"] = {"ONE/TWO/THREE.TXT"};
  EXPECT_TRUE(scan({"DEEP.ZIP"}).empty());
  EXPECT_EQ(scanLines(), (std::vector<std::string>{"SCAN C:\\FILES\\QEL-DIR\\ONE\\TWO /NOPAUSE /NOBREAK",
                                                   "SCAN C:\\FILES\\QEL-DIR\\ONE /NOPAUSE /NOBREAK",
                                                   "SCAN C:\\FILES\\QEL-DIR /NOPAUSE /NOBREAK"}));
  EXPECT_FALSE(fs::exists(c / "FILES" / "QEL-DIR"));
}

TEST_F(VirusScan, TheLogScreenWithAllWell) {
  contents["A.ZIP"] = {"A.TXT"};
  contents["B.ZIP"] = {"B.TXT"};
  scan({"A.ZIP", "B.ZIP"});
  const auto line = [this](int r) { return testing::rowText(console, r); };
  // 79 copies of the divider byte.
  const std::string divider(79, '\xFE');
  // The end of the log, up from the closing banner: B.ZIP's heading, SCAN's
  // line, the banner between dividers, the prompt.
  const int banner = rowShowing(std::string(28, ' ') + "Virus SCAN completed!");
  // The check reads eight rows above the banner.
  ASSERT_GT(banner, 8);
  const std::vector<std::string> expected = {divider, "UNZIP'ing & SCANning: B.ZIP", divider, "",
                                             "Scanning C:\\FILES\\QEL-DIR", "", "", divider,
                                             std::string(28, ' ') + "Virus SCAN completed!", divider, "",
                                             std::string(29, ' ') + "\xAF Press Any Key \xAE"};
  for (int r = banner - 8; r <= banner + 3; ++r) EXPECT_EQ(line(r), expected[r - banner + 8]) << r;
  // Column 29 is the banner's first letter after its 28 blanks.
  EXPECT_EQ(attrAt(console, banner, 29), 0x0C);
  // Column 30 holds the prompt's opening mark after 29 blanks, and column 31 its first letter; the
  // two have different attributes.
  EXPECT_EQ(attrAt(console, banner + 3, 30), 0x8C);
  EXPECT_EQ(attrAt(console, banner + 3, 31), 0x0F);
  // "UNZIP'ing & SCANning: " is 22 characters, so column 1 is the label and column 23 the archive
  // name, each with its own attribute.
  EXPECT_EQ(attrAt(console, banner - 7, 1), 0x8C);
  EXPECT_EQ(attrAt(console, banner - 7, 23), 0x0F);
  EXPECT_EQ(device.pendingKeys(), 0u);  // the prompt took its key
  EXPECT_FALSE(console.cursor().visible);

  // SCAN's own output shows between the archive's heading and the next.
  const Cells* first = frameShowing(10, "UNZIP'ing & SCANning: A.ZIP");
  ASSERT_TRUE(first);
  // SCAN's line appears three rows below A.ZIP's heading, padded with blanks to 30 columns.
  EXPECT_EQ(cellText(*first, 13, 1, 30), "Scanning C:\\FILES\\QEL-DIR     ");
  EXPECT_EQ(testing::cellText(*first, 6, 1, 42), "Performing virus SCAN on 2 .ZIP files.....");
  // "Performing virus SCAN on " is 25 characters, so column 26 is the count 2, drawn apart from
  // the text at column 1.
  EXPECT_EQ(attrAt(*first, 6, 26), 0x0C);
  EXPECT_EQ(attrAt(*first, 6, 1), 0x0F);
}

// The archives were stamped before the scan: each one found infected has its
// mark withdrawn, and the line after the banner says whether that worked.
// An archive that PKUNZIP did not unpack whole is never scanned, and
// VIRUS.RPT names every archive before its folders' blocks.
TEST_F(VirusScan, FindingsAreListedAfterTheBannerAndLogged) {
  // The run log's folder must exist before RunLog writes QEL.LOG into it.
  dir("c/QEL");
  log = RunLog(fs, "C:\\QEL\\QEL.LOG", "2026-12-13 02:00:00", "C:\\FILES");
  app.settings.noReport = "No";
  contents["SICK.ZIP"] = {"DOCS/EICAR.COM"};
  contents["BAD.ZIP"] = {"HALF.TXT"};  // a partial unpack
  contents["OK.ZIP"] = {"OK.TXT"};
  contents["LOCKED.ZIP"] = {"DOCS/EICAR.COM"};
  unpackStatus["BAD.ZIP"] = 1;
  // SICK.ZIP and LOCKED.ZIP both unpack into DOCS, so this one status makes both of them infected.
  scanStatus["C:\\FILES\\QEL-DIR\\DOCS"] = 1;
  withdrawRefused.insert("LOCKED.ZIP");
  // Findings keep the archive order. OK.ZIP has none, and BAD.ZIP's reason is PKUNZIP's first line
  // without its newline.
  const auto findings = scan({"SICK.ZIP", "BAD.ZIP", "OK.ZIP", "LOCKED.ZIP"});
  const std::vector<std::string> expected = {
      "INFECTED: SICK.ZIP - mark withdrawn", "NOT SCANNED: BAD.ZIP - PKUNZIP: BAD.ZIP: not a ZIP archive",
      "INFECTED: LOCKED.ZIP - mark NOT withdrawn: PKZIP: LOCKED.ZIP: archive is read-only; not changed"};
  std::vector<std::string> texts;
  for (const ScanFinding& finding : findings) texts.push_back(finding.text());
  EXPECT_EQ(texts, expected);
  // The partial unpack was removed unscanned; the marks go once every archive is scanned.
  for (const std::string& line : scanLines()) EXPECT_EQ(line.find("BAD"), std::string::npos);
  // Two SCAN calls each for SICK.ZIP and LOCKED.ZIP (DOCS, then the root) and one for OK.ZIP gives
  // 5.
  EXPECT_EQ(scanLines().size(), 5u);
  const std::vector<std::string> lines = shell.commandLines();
  // Marks are withdrawn only after all SCAN calls, in archive order, as the last two commands.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"PKZIP -kw SICK.ZIP > NUL", "PKZIP -kw LOCKED.ZIP > NUL"}));
  EXPECT_FALSE(fs::exists(c / "FILES" / "QEL-DIR"));

  const int banner = rowShowing(std::string(28, ' ') + "Virus SCAN completed!");
  ASSERT_GT(banner, 0);
  // A finding longer than a row goes on over the next, broken at a blank.
  const std::vector<std::string> rows = {expected[0], expected[1],
                                         "INFECTED: LOCKED.ZIP - mark NOT withdrawn: PKZIP: LOCKED.ZIP: archive is",
                                         "read-only; not changed"};
  // Row banner+1 is the closing divider, so the findings start at banner+2. The four rows are
  // followed by a blank row and then the prompt.
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(testing::rowText(console, banner + 2 + static_cast<int>(i)), rows[i]);
  EXPECT_EQ(attrAt(console, banner + 2, 1), 0x0C);
  EXPECT_EQ(testing::rowText(console, banner + 6), "");
  EXPECT_EQ(testing::rowText(console, banner + 7), std::string(29, ' ') + "\xAF Press Any Key \xAE");

  const std::string written = fileBytes(c / "QEL" / "QEL.LOG");
  // QEL.LOG records the failing command, its exit status and its output indented under it.
  EXPECT_NE(written.find("PKUNZIP -dq BAD.ZIP C:\\FILES\\QEL-DIR > NUL\n  exit status 1\n"
                         "    PKUNZIP: BAD.ZIP: not a ZIP archive\n"),
            std::string::npos)
      << written;
  std::string logged;
  for (const std::string& text : expected) logged += text + "\n";
  EXPECT_NE(written.find(logged + "Virus scan completed\n"), std::string::npos) << written;

  EXPECT_EQ(fileBytes(c / "FILES" / "VIRUS.RPT"),
            "Archive: C:\\FILES\\SICK.ZIP\nArchive: C:\\FILES\\BAD.ZIP\n"
            "NOT SCANNED: PKUNZIP: BAD.ZIP: not a ZIP archive\n\nArchive: C:\\FILES\\OK.ZIP\n"
            "Archive: C:\\FILES\\LOCKED.ZIP\n");
}

// A reason longer than a row is not cut: the finding goes on over the rows
// it needs, broken at blanks, as whole as QEL.LOG has it.
TEST_F(VirusScan, ALongNotScannedLineWrapsOverTheRowsItNeeds) {
  // An empty member list with status 1: PKUNZIP fails having unpacked nothing, and its own long
  // message becomes the reason.
  contents["MANUALS.ZIP"] = {};
  unpackStatus["MANUALS.ZIP"] = 1;
  unpackMessage["MANUALS.ZIP"] =
      "PKUNZIP: MANUALS.ZIP: DOCS/GUIDES/THE-COMPLETE-USER-MANUAL-FOR-EVERY-LEVEL.TXT is encrypted; "
      "nothing unpacked, and the other members of the archive were left alone as well\n";
  const auto findings = scan({"MANUALS.ZIP"});
  ASSERT_EQ(findings.size(), 1u);
  const int banner = rowShowing(std::string(28, ' ') + "Virus SCAN completed!");
  ASSERT_GT(banner, 0);
  // The first row breaks after "MANUALS.ZIP:" because the long file name does not fit on what is
  // left of it. The trailing newline of the message is not shown.
  const std::vector<std::string> expected = {
      "NOT SCANNED: MANUALS.ZIP - PKUNZIP: MANUALS.ZIP:",
      "DOCS/GUIDES/THE-COMPLETE-USER-MANUAL-FOR-EVERY-LEVEL.TXT is encrypted; nothing",
      "unpacked, and the other members of the archive were left alone as well",
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int row = banner + 2 + static_cast<int>(i);
    EXPECT_EQ(testing::rowText(console, row), expected[i]) << "row " << row;
    EXPECT_EQ(attrAt(console, row, 1), 0x0C) << "row " << row;
  }
  EXPECT_EQ(testing::rowText(console, banner + 5), "");
  EXPECT_EQ(testing::rowText(console, banner + 6), std::string(29, ' ') + "\xAF Press Any Key \xAE");
}

// A QEL-DIR already there stops the run before any program starts. Every archive gets the same
// reason, and the files already in it stay as they were.
TEST_F(VirusScan, AScratchDirectoryThatIsAlreadyThereIsLeftUntouched) {
  file("c/FILES/QEL-DIR/KEEP.TXT", "the sysop's own");
  file("c/FILES/QEL-DIR/SUB/MORE.TXT", "more");
  contents["A.ZIP"] = {"A.TXT"};
  const auto findings = scan({"A.ZIP", "B.ZIP"});
  EXPECT_TRUE(shell.calls().empty());
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].text(), "NOT SCANNED: A.ZIP - QEL-DIR already exists");
  EXPECT_EQ(findings[1].text(), "NOT SCANNED: B.ZIP - QEL-DIR already exists");
  EXPECT_EQ(fileBytes(c / "FILES" / "QEL-DIR" / "KEEP.TXT"), "the sysop's own");
  EXPECT_EQ(fileBytes(c / "FILES" / "QEL-DIR" / "SUB" / "MORE.TXT"), "more");
}

// PKUNZIP leaves a folder link and a file link in the tree. Only the root is scanned, the linked
// file outside keeps its bytes, and symlink_status confirms that the scratch directory itself is
// gone too.
TEST_F(VirusScan, TheWalkNeverFollowsALinkOutOfTheScratchTree) {
  file("c/OUTSIDE/PRECIOUS.TXT", "keep");
  shell.onRun([this](const std::string& line, bool) {
    if (line.rfind("PKUNZIP", 0) == 0) {
      file("c/FILES/QEL-DIR/A.TXT");
      fs::create_directory_symlink(c / "OUTSIDE", c / "FILES" / "QEL-DIR" / "LINK");
      fs::create_symlink(c / "OUTSIDE" / "PRECIOUS.TXT", c / "FILES" / "QEL-DIR" / "FILE.LNK");
    }
    return 0;
  });
  EXPECT_TRUE(scan({"A.ZIP"}).empty());
  EXPECT_EQ(scanLines(), (std::vector<std::string>{"SCAN C:\\FILES\\QEL-DIR /NOPAUSE /NOBREAK"}));
  EXPECT_EQ(fileBytes(c / "OUTSIDE" / "PRECIOUS.TXT"), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(c / "FILES" / "QEL-DIR")));
}

// SCAN puts a folder of its own into QEL-DIR while the root is being scanned, so removing the tree
// fails after A.ZIP.
TEST_F(VirusScan, AScratchDirectoryThatCannotBeRemovedKeepsTheNextArchiveOut) {
  // A SCAN that leaves a folder of its own behind in the scratch directory.
  shell.onRun([this](const std::string& line, bool) {
    if (line.rfind("PKUNZIP", 0) == 0) file("c/FILES/QEL-DIR/A.TXT");
    if (line.rfind("SCAN", 0) == 0) dir("c/FILES/QEL-DIR/LEFT");
    return 0;
  });
  const auto findings = scan({"A.ZIP", "B.ZIP"});
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].text(), "NOT SCANNED: A.ZIP - QEL-DIR could not be removed");
  EXPECT_EQ(findings[1].text(), "NOT SCANNED: B.ZIP - QEL-DIR already exists");
  // Only A.ZIP's unpack and its one SCAN call ran.
  EXPECT_EQ(shell.commandLines().size(), 2u);  // B.ZIP was not unpacked over it
}

// The scan says whether its observer stopped it, also when the stop came
// during the last archive's walk: that archive then counts as not scanned.
TEST_F(VirusScan, SaysWhetherItsObserverStoppedIt) {
  // Asked before each archive and before each SCAN call: A.ZIP asks 1 and
  // 2, B.ZIP 3 and 4.
  struct Stopping : ScanObserver {
    explicit Stopping(int from) : from(from) {}
    // Counts every question and says stop from question number from onwards.
    bool stopRequested() override { return ++asked >= from; }
    int from;
    int asked = 0;
  };
  struct Case {
    int stopFrom;
    bool stopped;
    std::size_t scans;
    std::vector<std::string> findings;
  };
  // Stopping from 5 never stops. Stopping from 4 stops at B.ZIP's SCAN, so B counts as not
  // scanned. Stopping from 3 stops before B.ZIP starts, so B has no finding at all.
  const Case cases[] = {
      {5, false, 2, {}},
      {4, true, 1, {"NOT SCANNED: B.ZIP - scan stopped "}},
      {3, true, 1, {}},
  };
  for (const Case& run : cases) {
    contents["A.ZIP"] = {"A.TXT"};
    contents["B.ZIP"] = {"B.TXT"};
    // Cleared so that each case counts only its own SCAN calls.
    scannedWithSubdirectories.clear();
    Stopping observer(run.stopFrom);
    const ScanResult result = VIRUSSCAN(fs, shell, std::vector<std::string>{"A.ZIP       ", "B.ZIP       "},
                                        fullScreenScanPlan(app, workDir()), observer, log);
    EXPECT_EQ(result.stopped, run.stopped) << run.stopFrom;
    EXPECT_EQ(scannedWithSubdirectories.size(), run.scans) << run.stopFrom;
    std::vector<std::string> findings;
    for (const ScanFinding& finding : result.findings) findings.push_back(finding.text());
    EXPECT_EQ(findings, run.findings) << run.stopFrom;
    EXPECT_FALSE(fs::exists(c / "FILES" / "QEL-DIR")) << run.stopFrom;
  }
}

}  // namespace
}  // namespace qel
