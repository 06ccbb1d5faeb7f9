// Command lines run through the host shell with a recording stand-in for
// PKZIP, on temporary drives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/TempDrives.h"
#include "support/ScreenProbe.h"
#include "toolkit/screen/Console.h"
#include "toolkit/shell/CommandLine.h"
#include "toolkit/shell/HostShell.h"
#include "toolkit/shell/ProgramSearch.h"
#include "toolkit/terminal/ScriptDevice.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// One run of the recorder program: the words it received and the text it read on standard input.
struct RecordedRun {
  std::vector<std::string> words;
  std::string input;
};

// Binary mode keeps CR bytes, so CRLF text comes back byte for byte.
std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using testing::rowText;

// The shell looks for programs in the test programs directory first, then in /usr/bin and /bin.
struct HostShellTest : testing::TempDrives {
  ScriptDevice device;
  Console console{device};
  DosFs dosFs{dos::Drives(driveMap())};
  HostShell shell{console, dosFs, std::string(QEL_TEST_PROGRAMS_DIR) + ":/usr/bin:/bin"};

  // The runs the recorder logged in the given host directory.
  static std::vector<RecordedRun> runsIn(const fs::path& directory) {
    std::vector<RecordedRun> runs;
    std::ifstream in(directory / "RECORDER.LOG", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (line == "run") {
        runs.emplace_back();
      } else if (line.rfind("arg:", 0) == 0) {
        runs.back().words.push_back(line.substr(4));
      } else if (line.rfind("stdin:", 0) == 0) {
        runs.back().input = line.substr(6);
        while (in.peek() != EOF && in.peek() != 'r') {  // input that spans lines
          std::getline(in, line);
          runs.back().input += "\n" + line;
        }
      }
    }
    return runs;
  }
  std::vector<RecordedRun> runs() const { return runsIn(c); }
};

// NUL is matched in any case, with or without a space or a trailing colon. Output goes nowhere,
// the screen stays the same, and standard input is empty unless redirected.
TEST_F(HostShellTest, WordsArriveExactlyAndNulSwallowsOutput) {
  for (const char* redirection : {" > NUL", " >NUL", ">nul:", " > Nul"}) {
    const Cells before = console.cells();
    // Removing the log before each run leaves runs() with exactly this one.
    fs::remove(c / "RECORDER.LOG");
    EXPECT_EQ(shell.run(std::string("PKZIP -!d GAME.ZIP QEL.PRO") + redirection), 0) << redirection;
    ASSERT_EQ(runs().size(), 1u) << redirection;
    EXPECT_EQ(runs()[0].words, (std::vector<std::string>{"-!d", "GAME.ZIP", "QEL.PRO"})) << redirection;
    EXPECT_EQ(runs()[0].input, "");  // the null device unless redirected
    EXPECT_EQ(console.cells(), before) << redirection;
  }
}

// Quoted or not, names with ;, $(), backquotes, |, &&, * or ~ reach the program as they were
// typed. No host shell acts on them, so no PWNED file is made and nothing is expanded.
TEST_F(HostShellTest, NamesThatAHostShellWouldActOnArriveAsPlainWords) {
  const std::string names[] = {"A;RM.ZIP", "$(touch PWNED).ZIP", "`touch PWNED`.ZIP", "A|touch PWNED",
                               "A&&touch PWNED", "*.ZIP", "~", "'A.ZIP'"};
  for (const std::string& name : names) {
    fs::remove(c / "RECORDER.LOG");
    EXPECT_EQ(shell.run("PKZIP -!d \"" + name + "\" QEL.PRO > NUL"), 0) << name;
    ASSERT_EQ(runs().size(), 1u) << name;
    EXPECT_EQ(runs()[0].words, (std::vector<std::string>{"-!d", name, "QEL.PRO"})) << name;
  }
  EXPECT_EQ(shell.run("PKZIP -!d A;RM.ZIP $(X).ZIP `X`.ZIP > NUL"), 0);
  EXPECT_EQ(runs().back().words, (std::vector<std::string>{"-!d", "A;RM.ZIP", "$(X).ZIP", "`X`.ZIP"}));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(c)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"RECORDER.LOG"});  // nothing else ran
}

// Names from outside (archive members) go on a line as commandWord makes
// them and arrive as one word, exactly, however they are made up.
TEST_F(HostShellTest, CommandWordsArriveExactlyAsOneWord) {
  // commandWord leaves a plain name bare. It wraps a name with spaces in quotes and doubles any
  // quote inside, so "q".txt becomes """q"".txt". Names cover the empty string, leading and
  // trailing spaces, a tab, redirection signs and a control byte, and each must come back as one
  // exact word.
  const std::string names[] = {"README.TXT", "a b.txt", "-t.txt", "\"q\".txt", "$(touch X).txt", "a>b.txt",
                               "<in", "tab\there", "TRAIL ", " lead", "\"", "\"\"", "", "x\x01y"};
  for (const std::string& name : names) {
    fs::remove(c / "RECORDER.LOG");
    EXPECT_EQ(shell.run("PKZIP -d ARC.ZIP " + commandWord(name) + " > NUL"), 0) << name;
    ASSERT_EQ(runs().size(), 1u) << name;
    EXPECT_EQ(runs()[0].words, (std::vector<std::string>{"-d", "ARC.ZIP", name})) << name;
  }
  EXPECT_EQ(commandWord("README.TXT"), "README.TXT");
  EXPECT_EQ(commandWord("a b.txt"), "\"a b.txt\"");
  EXPECT_EQ(commandWord("\"q\".txt"), "\"\"\"q\"\".txt\"");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(c)) left.push_back(entry.path().filename().string());
  // Only the log is left, so no name such as a>b.txt or <in acted as a redirection.
  EXPECT_EQ(left, std::vector<std::string>{"RECORDER.LOG"});  // no redirection, nothing run
}

// '<' opens a DOS path in any case and passes the CRLF bytes on unchanged. < NUL gives empty
// input.
TEST_F(HostShellTest, InputComesFromTheNamedDosFile) {
  file("c/BBS/COMMENT.TXT", "Visit our board!\r\nLine two\r\n");
  EXPECT_EQ(shell.run("PKZIP -!z GAME.ZIP < C:\\BBS\\COMMENT.TXT > NUL"), 0);
  EXPECT_EQ(shell.run("PKZIP -!z GAME.ZIP <c:\\bbs\\comment.txt >NUL"), 0);
  EXPECT_EQ(shell.run("PKZIP -!z GAME.ZIP < NUL > NUL"), 0);
  const auto recorded = runs();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].words, (std::vector<std::string>{"-!z", "GAME.ZIP"}));
  EXPECT_EQ(recorded[0].input, "Visit our board!\r\nLine two\r\n");
  EXPECT_EQ(recorded[1].input, recorded[0].input);
  EXPECT_EQ(recorded[2].input, "");
}

// CHANGEDIR sets the DOS current directory, and '>' creates the file there. '>>' appends. '>'
// replaces the file even when the case is typed differently, and it needs no space before it.
TEST_F(HostShellTest, OutputFileIsCreatedInTheCurrentDirectory) {
  dir("c/WORK");
  int error = -1;
  CHANGEDIR(dosFs, "C:\\WORK", error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(shell.run("PKZIP -vb GAME.ZIP > QELZIP.LIS"), 0);
  EXPECT_EQ(contentOf(c / "WORK" / "QELZIP.LIS"), "recorded 2 words\n");
  EXPECT_EQ(shell.run("PKZIP -vb A.ZIP B.ZIP >> QELZIP.LIS"), 0);
  EXPECT_EQ(contentOf(c / "WORK" / "QELZIP.LIS"), "recorded 2 words\nrecorded 3 words\n");
  EXPECT_EQ(shell.run("PKZIP>qelzip.lis"), 0);  // replaces it, whatever the case typed
  EXPECT_EQ(contentOf(c / "WORK" / "QELZIP.LIS"), "recorded 0 words\n");
  // Three runs are logged in WORK, so the program's working directory was the DOS current
  // directory.
  EXPECT_EQ(runsIn(c / "WORK").size(), 3u);  // the program ran in the current directory
}

// Output starts at the cursor in row 21 and scrolls only rows 20 to 22. first, second, third and
// fourth each end with a newline, and each newline on row 22 scrolls the area, so third and fourth
// end on rows 20 and 21. CRLF counts as one newline, and rows 19 and 23 are left alone.
TEST_F(HostShellTest, UnredirectedOutputLandsAtTheCursorAndScrollsThePrintArea) {
  file("c/SAY.TXT", "first\nsecond\r\nthird\nfourth\n");
  file("c/ERR.TXT", "oops");
  for (int row = 1; row <= kRows; ++row) {
    console.moveCursor(row, 1);
    console.print("row" + std::to_string(row));
  }
  console.setColours(Yellow, Blue);
  console.setPrintArea(20, 22);
  console.moveCursor(21, 5);
  EXPECT_EQ(shell.run("PKZIP --out=SAY.TXT"), 0);
  EXPECT_EQ(rowText(console, 19), "row19");
  EXPECT_EQ(rowText(console, 20), "third");
  EXPECT_EQ(rowText(console, 21), "fourth");
  EXPECT_EQ(rowText(console, 22), "");
  EXPECT_EQ(rowText(console, 23), "row23");
  EXPECT_EQ(cellAttr(console.cellAt(21, 1)), makeAttribute(Yellow, Blue));
  EXPECT_EQ(console.cursor().row, 22);
  EXPECT_EQ(device.shown(), console.cells());  // shown as it arrived

  // Standard output goes to NUL, but standard error still lands at the cursor on row 22.
  EXPECT_EQ(shell.run("PKZIP --err=ERR.TXT > NUL"), 0);  // standard error is not redirected
  EXPECT_EQ(rowText(console, 22), "oops");
}

// Each failure returns a status and puts its message on the row where the cursor was (row 1 after
// the clear), leaving the cursor on the next row. A signal gives kStatusSignalBase plus the signal
// number. The final run shows the shell still works afterwards.
TEST_F(HostShellTest, FailuresGiveAStatusAndAMessageAndTheShellGoesOn) {
  const fs::path notAProgram = file("c/BAD.EXE", "not a program");
  // Execute permission makes the failure come from the file's content, so it gives
  // kStatusNotStarted rather than kStatusNotFound.
  fs::permissions(notAProgram, fs::perms::owner_all);
  file("c/HELLO.TXT", "hello");
  struct Case {
    const char* line;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"NOSUCHPROGRAM X", kStatusNotFound, "Bad command or file name"},
      {"C:\\NOPE.EXE", kStatusNotFound, "Bad command or file name"},
      {"C:\\BAD.EXE", kStatusNotStarted, "Cannot execute C:\\BAD.EXE"},
      {"PKZIP --exit=3 > NUL", 3, nullptr},
      {"PKZIP --crash", kStatusSignalBase + 11, "PKZIP ended abnormally (signal 11)"},
      {"PKZIP < C:\\NOPE.TXT", kStatusRedirectionFailed, "File not found"},
      {"PKZIP < C:\\", kStatusRedirectionFailed, "File not found"},
      {"PKZIP > C:\\NOPE\\X.LIS", kStatusRedirectionFailed, "File creation error"},
      {"PKZIP >", kStatusRedirectionFailed, "Syntax error"},
      {"PKZIP \"unclosed", kStatusRedirectionFailed, "Syntax error"},
  };
  for (const Case& c : cases) {
    console.clearScreen();
    EXPECT_EQ(shell.run(c.line), c.status) << c.line;
    if (c.message != nullptr) {
      EXPECT_EQ(rowText(console, 1), c.message) << c.line;
      EXPECT_EQ(console.cursor().row, 2) << c.line;
    }
  }
  // Only --exit=3 and --crash started the recorder; every other case failed earlier.
  EXPECT_EQ(runs().size(), 2u);  // only the runs that got as far as the program
  EXPECT_EQ(shell.run("PKZIP --out=HELLO.TXT --no-input"), 0);
}

// With a sink, program output, standard error and the shell's own messages, each ending in a
// newline, all go to the callback. The screen and cursor stay as they were. --session shows that
// with a sink the program gets a session of its own.
TEST_F(HostShellTest, ARunWithASinkHandsEveryMessageToTheCallerAndNoneToTheScreen) {
  file("c/SAY.TXT", "said\n");
  file("c/ERR.TXT", "PKZIP: GAME.ZIP: not a ZIP archive\n");
  console.moveCursor(5, 1);
  const Cells before = console.cells();
  struct Case {
    const char* line;
    int status;
    const char* output;
  };
  const Case cases[] = {
      {"PKZIP --out=SAY.TXT", 0, "said\n"},
      {"PKZIP --err=ERR.TXT --exit=3 > NUL", 3, "PKZIP: GAME.ZIP: not a ZIP archive\n"},
      {"PKZIP --session", 0, "own session\n"},  // never the terminal's session
      {"NOSUCHPROGRAM", kStatusNotFound, "Bad command or file name\n"},
      {"PKZIP < C:\\NOPE.TXT", kStatusRedirectionFailed, "File not found\n"},
      {"PKZIP --crash", kStatusSignalBase + 11, "PKZIP ended abnormally (signal 11)\n"},
  };
  for (const Case& c : cases) {
    std::string taken;
    EXPECT_EQ(shell.run(c.line, [&taken](std::string_view piece) { taken.append(piece); }), c.status) << c.line;
    EXPECT_EQ(taken, c.output) << c.line;
  }
  EXPECT_EQ(console.cells(), before);
  EXPECT_EQ(console.cursor().row, 5);
  EXPECT_EQ(shell.run("PKZIP --session"), 0);  // without a sink: the session QEL is in
  EXPECT_EQ(rowText(console, 5), "shared session");
}

// A HostShell made without a search list uses PATH. appendToPath adds a directory only once, so
// the second call changes nothing. Names match in any case and with or without .EXE.
TEST_F(HostShellTest, ProgramsAreFoundOnPathThenInTheToolsDirectoryInAnyCase) {
  ASSERT_EQ(setenv("PATH", "/usr/bin:/bin", 1), 0);
  HostShell onPath(console, dosFs);
  EXPECT_EQ(onPath.run("PKZIP > NUL"), kStatusNotFound);
  appendToPath(QEL_TEST_PROGRAMS_DIR);
  appendToPath(QEL_TEST_PROGRAMS_DIR);
  EXPECT_EQ(std::string(std::getenv("PATH")), std::string("/usr/bin:/bin:") + QEL_TEST_PROGRAMS_DIR);
  EXPECT_EQ(onPath.run("pkzip > NUL"), 0);
  EXPECT_EQ(onPath.run("PKZIP.EXE > NUL"), 0);
  EXPECT_EQ(findProgram("PKZIP", std::string("/usr/bin:") + QEL_TEST_PROGRAMS_DIR),
            fs::path(QEL_TEST_PROGRAMS_DIR) / "PKZIP");
  EXPECT_EQ(runs().size(), 2u);
}

// runInteractive hands the terminal over once for each program it starts, and gives none for a
// program that is not found. The redirections still apply and are not passed on as words.
TEST_F(HostShellTest, InteractiveRunsHandTheTerminalOver) {
  file("c/PAGE.TXT", "page one\n");
  EXPECT_EQ(shell.runInteractive("PKZIP -cm GAME.ZIP README.TXT --out=PAGE.TXT < NUL > SHOWN.TXT"), 0);
  EXPECT_EQ(device.handOvers(), 1);
  EXPECT_EQ(runs().at(0).words,
            (std::vector<std::string>{"-cm", "GAME.ZIP", "README.TXT", "--out=PAGE.TXT"}));
  EXPECT_EQ(contentOf(c / "SHOWN.TXT"), "page one\n");
  EXPECT_EQ(shell.runInteractive("NOSUCHPROGRAM"), kStatusNotFound);
  EXPECT_EQ(device.handOvers(), 1);
}

}  // namespace
}  // namespace qel
