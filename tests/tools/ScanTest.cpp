// SCAN as QEL calls it, with the shipped test signatures, on both engines:
// SCAN's own ClamAV daemon and clamscan.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "ScanSupport.h"

namespace qel::testing {
namespace {

// Each test runs once per engine name listed in INSTANTIATE_TEST_SUITE_P ("daemon", then
// "clamscan"), and the sandbox passes that name to SCAN as QEL_SCAN_ENGINE.
class ScanTest : public ::testing::TestWithParam<std::string> {
 protected:
  // SetUp runs before each test body, so every scan in the test already sees the engine choice.
  void SetUp() override { sandbox.environment()["QEL_SCAN_ENGINE"] = GetParam(); }

  // Makes a folder below the sandbox root and writes each file into it, joining each name to the
  // folder as given, so "SUB/EICAR.COM" names a file one folder down. Returns the host path that
  // scanFolder takes.
  fs::path folder(const std::string& name, const std::map<std::string, std::string>& files) {
    const fs::path path = sandbox.root() / name;
    fs::create_directories(path);
    for (const auto& [file, content] : files) writeFile(path / file, content);
    return path;
  }

  ScanSandbox sandbox;
};

TEST_P(ScanTest, EicarIsFoundNamedAndReported) {
  const fs::path infected = folder("INFECTED", {{"EICAR.COM", eicarText()}, {"GAME.EXE", "MZ harmless"}});
  const fs::path report = sandbox.root() / "VIRUS.RPT";

  const ProgramRun run = sandbox.scanFolder(infected, {"/REPORT", report.string()});

  // Status 1 means at least one finding. Output and error text are streamed into the failure
  // message so a wrong status shows what SCAN printed.
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  const std::string finding = "D:\\INFECTED\\EICAR.COM  Found: QEL.Test.EICAR";
  // The leading "\n" makes the finding start a line. GAME.EXE is a program file and is scanned,
  // yet the next check shows that a clean file gets no line of its own.
  EXPECT_TRUE(Contains(run.out, "\n" + finding));
  EXPECT_FALSE(Contains(run.out, "GAME.EXE"));
  // Without /NOMEM this notice is printed; the clean-folder test passes /NOMEM and checks that it
  // is absent.
  EXPECT_TRUE(Contains(run.out, "Memory checking is not available on this system.\n"));
  EXPECT_TRUE(Contains(run.out, "Files scanned: 2, findings: 1\n"));
  EXPECT_TRUE(Contains(run.out, "Signatures: ONLY QEL's EICAR test set - this is NO protection against viruses."));
  EXPECT_EQ(run.err, "");

  // The report repeats the finding and the count, and adds the Directory and Result lines that the
  // screen output is not checked for.
  const std::string written = readFile(report);
  EXPECT_TRUE(Contains(written, "Directory: D:\\INFECTED\n"));
  EXPECT_TRUE(Contains(written, "\n" + finding));
  EXPECT_TRUE(Contains(written, "Files scanned: 2, findings: 1\n"));
  EXPECT_TRUE(Contains(written, "Result: VIRUS FOUND\n"));
}

TEST_P(ScanTest, CleanFolderGivesZeroAndAppendsToTheReport) {
  const fs::path clean = folder("clean", {{"GAME.EXE", "MZ harmless"}, {"SETUP.BAT", "@echo off\r\n"}});
  const fs::path report = sandbox.root() / "VIRUS.RPT";
  // The report already holds text, so the checks below can tell whether SCAN appends to it or
  // overwrites it.
  writeFile(report, "earlier report\n");

  const ProgramRun run = sandbox.scanFolder(clean, {"/NOMEM", "/REPORT", report.string()});

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "Files scanned: 2, findings: 0\n"));
  EXPECT_FALSE(Contains(run.out, "Memory checking"));
  const std::string written = readFile(report);
  // rfind from position 0 is a starts-with test: the old text must come first, followed directly
  // by the new "SCAN report " header.
  EXPECT_EQ(written.rfind("earlier report\nSCAN report ", 0), 0u) << written;
  EXPECT_TRUE(Contains(written, "Result: clean\n"));
}

// Without /A only program files are scanned; the extension decides, in any case.
TEST_P(ScanTest, ProgramFilesWithoutAllAndEveryFileWithIt) {
  // all passes /A; found expects exactly one finding and status 1. Otherwise the file must be
  // skipped and status must be 0.
  struct Case {
    std::string file;
    std::string content;
    bool all;
    bool found;
  };
  const std::string eicar = eicarText();
  // .TXT is found only with /A, and a name with no extension is skipped. .com, .OV1 and .Scr are
  // found without /A, so the extension is matched in any case.
  const Case cases[] = {
      {"EICAR.TXT", eicar, false, false},
      {"EICAR.TXT", eicar, true, true},
      {"NOEXT", eicar, false, false},
      {"virus.com", eicar, false, true},
      {"GAME.OV1", eicar, false, true},
      {"SCREEN.Scr", eicar, false, true},
      // More bytes than the test file: the hash signatures miss, the body signature finds it.
      {"PADDED.EXE", eicar + "\r\ntrailing bytes", false, true},
  };
  // index gives every case its own folder (case0, case1, ...), so each scan sees only its one
  // file.
  int index = 0;
  for (const Case& c : cases) {
    // Failures are labelled with the file name and, where used, /A, because the loop shares one
    // test.
    SCOPED_TRACE(c.file + (c.all ? " /A" : ""));
    const fs::path path = folder("case" + std::to_string(index++), {{c.file, c.content}});
    const ProgramRun run = c.all ? sandbox.scanFolder(path, {"/A"}) : sandbox.scanFolder(path);
    EXPECT_EQ(run.status, c.found ? 1 : 0) << run.out << run.err;
    EXPECT_EQ(countOf(run.out, "Found: QEL.Test.EICAR"), c.found ? 1 : 0) << run.out;
    // A skipped file is not counted as scanned: it gives "Files scanned: 0" and its own "skipped:
    // 1" count.
    EXPECT_TRUE(Contains(run.out, c.found ? "Files scanned: 1, findings: 1\n" : "Files scanned: 0, findings: 0, skipped: 1\n"));
  }
}

// EICAR.COM lies in SUB, so it is not scanned; status stays 0 and the summary counts the
// subfolder.
TEST_P(ScanTest, SubfoldersAreNotScanned) {
  const fs::path top = folder("top", {{"README.TXT", "hello"}, {"SUB/EICAR.COM", eicarText()}});

  const ProgramRun run = sandbox.scanFolder(top, {"/A"});

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "Files scanned: 1, findings: 0, subfolders not scanned: 1\n")) << run.out;
  EXPECT_FALSE(Contains(run.out, "Found"));

  // A folder whose files all lie in subfolders does not read as merely clean.
  const fs::path only = folder("only", {{"A/EICAR.COM", eicarText()}, {"B/GAME.EXE", "MZ"}});
  // Two subfolders and no files of its own: the summary still says "scanned: 0" and names 2
  // subfolders, so the result is not just an empty clean count.
  const ProgramRun bare = sandbox.scanFolder(only, {"/A"});
  EXPECT_EQ(bare.status, 0) << bare.out << bare.err;
  EXPECT_TRUE(Contains(bare.out, "Files scanned: 0, findings: 0, subfolders not scanned: 2\n")) << bare.out;
}

// A file the engine would not scan must give status 2 and a "Not scanned:" line, never status 0.
TEST_P(ScanTest, FileBeyondTheEnginesSizeLimitIsNeverPassedAsClean) {
  const fs::path top = folder("big", {{"SMALL.EXE", "MZ harmless"}});
  // Sparse: past ClamAV's default 100 MB file limit without using the disk.
  fs::resize_file(top / "SMALL.EXE", 0);
  { std::ofstream(top / "HUGE.EXE").put('M'); }
  // 120ull << 20 is 120 × 1,048,576 = 125,829,120 bytes. resize_file fills the rest as a hole
  // after the 'M'.
  fs::resize_file(top / "HUGE.EXE", 120ull << 20);

  // No options, so only program files are scanned; both .EXE files are.
  const ProgramRun run = sandbox.scanFolder(top, {});

  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "D:\\BIG\\HUGE.EXE  Not scanned: ")) << run.out;
  EXPECT_FALSE(Contains(run.out, "Found"));
}

// The four odd entries are a FIFO, a link to a device, a link to a missing target and a link to
// itself. With /A each is named "not a regular file", only README.TXT is scanned, and the status
// is 2.
TEST_P(ScanTest, EntriesThatAreNotRegularFilesAreNamedAndGiveTwo) {
  const fs::path odd = folder("odd", {{"README.TXT", "hello"}});
  // ASSERT ends the test if the FIFO cannot be made, since the expected lines would be meaningless
  // without it.
  ASSERT_EQ(::mkfifo((odd / "PIPE.DAT").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", odd / "ZERO.DAT");
  fs::create_symlink(odd / "nowhere", odd / "GONE.DAT");
  // A link that names itself can never resolve to a file.
  fs::create_symlink(odd / "LOOP.DAT", odd / "LOOP.DAT");

  const ProgramRun run = sandbox.scanFolder(odd, {"/A"});

  EXPECT_EQ(run.status, 2) << run.out << run.err;
  for (const char* name : {"PIPE.DAT", "ZERO.DAT", "GONE.DAT", "LOOP.DAT"})
    EXPECT_TRUE(Contains(run.out, "D:\\ODD\\" + std::string(name) + "  Not scanned: not a regular file\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "Files scanned: 1, findings: 0, not scanned: 4\n")) << run.out;
}

TEST_P(ScanTest, MissingFolderGivesTwoAndOneLineWhy) {
  const fs::path report = sandbox.root() / "VIRUS.RPT";

  // The folder does not exist, yet a report file is given, so the test can check that the failure
  // is also written to the report.
  const ProgramRun run = sandbox.scanFolder(sandbox.root() / "NOWHERE", {"/REPORT", report.string()});

  EXPECT_EQ(run.status, 2);
  // The error is one line with the folder as its host path, not in DOS form, and no summary
  // follows it.
  EXPECT_EQ(run.err, "SCAN: " + (sandbox.root() / "NOWHERE").string() + ": directory not found\n");
  EXPECT_FALSE(Contains(run.out, "Files scanned"));
  EXPECT_TRUE(Contains(readFile(report), "Not scanned: "));
}

// A folder on no drive of the drive map is named by its host path: control
// bytes and bidirectional controls in its names show as '?', on screen and
// in the report, so that a name can neither forge a line nor drive the terminal.
TEST_P(ScanTest, HostNamesOffTheDriveMapShowNoControlBytes) {
  // Drive D maps to a path that does not exist, so the sandbox root lies on no drive and every
  // name is shown by its host path with '/'.
  sandbox.environment()["QEL_DRIVES"] = "D=/nonexistent-qel-drive";
  // The file name holds control bytes, a newline followed by a forged finding line, and a
  // bidirectional control.
  const std::string evil = "EVIL\x1b[2J\nD:\\FAKE.COM  Found: nothing\xE2\x80\xAE.COM";
  const fs::path odd = folder("odd\x1b]0;x\x07", {{evil, eicarText()}});
  // The FIFO's name holds a two-byte control sequence. The expected line shows it as a single '?'.
  ASSERT_EQ(::mkfifo((odd / "PIPE\xC2\x9B.COM").c_str(), 0644), 0);
  const fs::path report = sandbox.root() / "VIRUS.RPT";

  const ProgramRun run = sandbox.scanFolder(odd, {"/REPORT", report.string()});

  // The FIFO is not scanned but the EICAR file is found, and the status is 1, so a finding
  // outranks "not scanned".
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  const std::string shownFolder = (sandbox.root() / "odd?]0;x?").string();
  // Because the forged newline shows as '?', the fake finding stays inside one line that ends with
  // the real finding.
  EXPECT_TRUE(Contains(run.out, shownFolder + "/EVIL?[2J?D:\\FAKE.COM  Found: nothing?.COM  Found: QEL.Test.EICAR"));
  EXPECT_TRUE(Contains(run.out, shownFolder + "/PIPE?.COM  Not scanned: not a regular file\n"));
  // The screen output and the report are each checked for every raw byte sequence, and for the
  // forged line start.
  for (const std::string& text : {run.out, readFile(report)}) {
    for (const char* raw : {"\x1b", "\x07", "\xC2\x9B", "\xE2\x80\xAE", "\nD:\\FAKE"})
      EXPECT_FALSE(Contains(text, raw)) << text;
  }
  EXPECT_TRUE(Contains(readFile(report), "Directory: " + shownFolder + "\n"));
}

// The name generator gives each test a suffix of its engine name, such as /daemon.
INSTANTIATE_TEST_SUITE_P(Engines, ScanTest, ::testing::Values("daemon", "clamscan"),
                         [](const auto& info) { return info.param; });

TEST(ScanCommandLine, DosPathsAndOptionsInAnyOrderAndCase) {
  ScanSandbox sandbox;
  writeFile(sandbox.root() / "INFECTED" / "eicar.com", eicarText());

  // Options in mixed case come before, between and after the folder. The lower-case DOS paths
  // d:\infected and d:\virus.rpt name the sandbox's INFECTED folder and VIRUS.RPT.
  const ProgramRun run =
      sandbox.scan({"/nomem", "/a", "/Report", "d:\\virus.rpt", "d:\\infected", "/nobreak", "/NoPause"});

  EXPECT_EQ(run.status, 1) << run.out << run.err;
  // The first output line shows the folder in upper case, and "(all files)" because of /a.
  EXPECT_EQ(linesOf(run.out).front(), "Scanning D:\\INFECTED (all files)");
  EXPECT_TRUE(Contains(run.out, "\nD:\\INFECTED\\EICAR.COM  Found: QEL.Test.EICAR"));
  EXPECT_TRUE(Contains(readFile(sandbox.root() / "VIRUS.RPT"), "Directory: D:\\INFECTED\n"));
}

TEST(ScanCommandLine, ReportThatCannotBeWrittenStillShowsTheFinding) {
  ScanSandbox sandbox;
  writeFile(sandbox.root() / "INFECTED" / "EICAR.COM", eicarText());

  // The report's folder does not exist. The finding must still be printed and the status must stay
  // 1 rather than 2, with one error line naming the report by the DOS path given.
  const ProgramRun run = sandbox.scanFolder(sandbox.root() / "INFECTED", {"/REPORT", "D:\\NOWHERE\\VIRUS.RPT"});

  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.out, "D:\\INFECTED\\EICAR.COM  Found: QEL.Test.EICAR"));
  EXPECT_EQ(run.err, "SCAN: cannot write the report D:\\NOWHERE\\VIRUS.RPT: path not found\n");
}

// QEL asks before an unattended run whether real signatures are there: the
// shipped test set alone gives 3, a set of the sysop's own 0, none 2.
TEST(ScanCommandLine, SignaturesSaysWhetherOnlyTheTestSetIsThere) {
  ScanSandbox sandbox;
  const ProgramRun testSet = sandbox.scan({"/signatures"});
  EXPECT_EQ(testSet.status, 3) << testSet.err;
  EXPECT_EQ(testSet.out, "Signatures: ONLY QEL's EICAR test set - this is NO protection against viruses.\n");

  // A database of the sysop's own in a folder named by QEL_SCAN_DATABASE, which makes /SIGNATURES
  // give 0 and list the file.
  writeFile(sandbox.root() / "own" / "board.ndb", "Board.Test:0:*:51454c2d6f776e2d74657374\n");
  sandbox.environment()["QEL_SCAN_DATABASE"] = (sandbox.root() / "own").string();
  const ProgramRun own = sandbox.scan({"/SIGNATURES"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_TRUE(Contains(own.out, "Signatures: ClamAV databases in " + (sandbox.root() / "own").string() + " (board.ndb)"));

  // The test never creates this directory, so no signatures are found and the status is 2.
  sandbox.environment()["QEL_SCAN_DATABASE"] = (sandbox.root() / "empty").string();
  const ProgramRun none = sandbox.scan({"/SIGNATURES"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err.rfind("SCAN: no ClamAV signatures in ", 0), 0u) << none.err;
}

TEST(ScanCommandLine, WrongCommandLinesGiveTwoAndOneLine) {
  ScanSandbox sandbox;
  const std::string folder = sandbox.root().string();
  // The wrong command lines are: no words, options only, a misspelt option, /REPORT with no file,
  // two folders, an unknown option, and /SIGNATURES with other words.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"/NOPAUSE", "/NOBREAK"},
      {folder, "/NOMEN"},
      {folder, "/REPORT"},
      {folder, folder},
      {folder, "/STOP-DAEMON"},
      {"/SIGNATURES", folder},
      {"/SIGNATURES", "/A"},
  };
  for (const auto& words : wrong) {
    const ProgramRun run = sandbox.scan(words);
    EXPECT_EQ(run.status, 2) << run.out;
    // Exactly one newline means the error is a single line.
    EXPECT_EQ(countOf(run.err, "\n"), 1) << run.err;
    EXPECT_EQ(run.err.rfind("SCAN: ", 0), 0u) << run.err;
  }
}

}  // namespace
}  // namespace qel::testing
