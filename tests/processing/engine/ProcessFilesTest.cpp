// The processing run on the main screen's status panel, with a recording
// shell: the PKZIP command lines, the panel in each state, the signals, the
// pause and the Escape test between archives, failed steps and QEL.LOG.
#include <gtest/gtest.h>

#include "processing/engine/EngineSettings.h"
#include "processing/engine/ProcessFiles.h"
#include "processing/panels/StatusPanel.h"
#include "screens/MainScreen.h"
#include "support/ProgramFixture.h"

namespace qel {
namespace {

using testing::cellText;
using testing::showsAt;

constexpr int kValue = 0x1C;    // light red on blue
// kValue with the blink bit 0x80 set.
constexpr int kWorking = 0x9C;  // blinking light red on blue
constexpr int kName = 0x1E;     // yellow on blue

struct ProcessFiles : testing::ProgramFixture {
  ProcessFiles() {
    // Both paths show up verbatim in the PKZIP command lines, for example "-!a GAME.ZIP
    // C:\BBS\AD.TXT".
    app.ConfigPath = "C:\\BBS\\QEL.CFG";
    app.AdFilePath = "C:\\BBS\\AD.TXT";
    app.settings.commentFile = "COMMENT.TXT";
    // Every yes/no option starts at "No", so each test turns on only what it checks. With ad and
    // comment off, each archive gets "-!d ... QEL.PRO" and "-!z ... < NUL".
    for (std::string* value : {&app.settings.keepDate, &app.settings.insertAd, &app.settings.addComment,
                               &app.settings.useScan, &app.settings.sound, &app.settings.delay}) {
      *value = "No";
    }
    // The status panel writes into this screen, so the screen is drawn first.
    MAINSCREEN(app, "C:\\FILES");
  }
  void names(std::initializer_list<const char*> list) {
    listed.clear();
    for (const char* name : list) listed.push_back(padded(name));
  }
  static std::string padded(std::string name) {
    // resize pads a short name and also cuts a long one to 12 characters.
    name.resize(12, ' ');
    return name;
  }
  ProcessResult run() {
    StatusPanel panel(app);
    // processOptions reads app.settings at call time, so changes a test makes after construction
    // take effect.
    return PROCESSFILES(shell, listed, processOptions(app), panel, log);
  }
  // Runs with a key typed while the command line holding `during` runs.
  void typeDuring(const std::string& during, const std::function<void()>& type) {
    // The captures are by value because the callback is kept past this call. Every command line
    // exits with status 0.
    shell.onRun([this, during, type](const std::string& line, bool) {
      if (line.find(during) != std::string::npos) type();
      return 0;
    });
  }

  // Reads away the keys still waiting and counts them.
  static std::size_t waitingKeys(Console& on) {
    // readKey returns an empty result once no key is waiting. The keys counted are used up.
    std::size_t waiting = 0;
    while (!on.readKey().empty()) ++waiting;
    return waiting;
  }

  // Starts without a file; one test gives it a QEL.LOG path.
  RunLog log;
  // The padded names of the archives to process, in order. Left empty, the run gets a count of
  // zero.
  std::vector<std::string> listed;
};

TEST_F(ProcessFiles, CommandLinesForEachCombinationOfKeepDateAdAndComment) {
  struct Case {
    const char* keepDate;
    const char* insertAd;
    const char* addComment;
    std::vector<std::string> lines;
  };
  // Each archive gets two commands: add AD.TXT ("a") or delete QEL.PRO ("d"), then set the comment
  // from the file or from NUL ("z"). A "k" is added to both when keepDate is on.
  const Case cases[] = {
      {"Yes", "Yes", "Yes", {"PKZIP -!ka GAME.ZIP C:\\BBS\\AD.TXT > NUL", "PKZIP -!kz GAME.ZIP < C:\\BBS\\COMMENT.TXT > NUL"}},
      {"No", "No", "No", {"PKZIP -!d GAME.ZIP QEL.PRO > NUL", "PKZIP -!z GAME.ZIP < NUL > NUL"}},
      {"Yes", "No", "Yes", {"PKZIP -!kd GAME.ZIP QEL.PRO > NUL", "PKZIP -!kz GAME.ZIP < C:\\BBS\\COMMENT.TXT > NUL"}},
      {"No", "Yes", "No", {"PKZIP -!a GAME.ZIP C:\\BBS\\AD.TXT > NUL", "PKZIP -!z GAME.ZIP < NUL > NUL"}},
      // Anything but the exact "Yes" counts as no.
      {"yes", "YES", "Y", {"PKZIP -!d GAME.ZIP QEL.PRO > NUL", "PKZIP -!z GAME.ZIP < NUL > NUL"}},
  };
  for (const Case& c : cases) {
    // A fresh shell for each case, so commandLines() holds only that case's two lines.
    RecordingShell fresh;
    App runApp{console, fs, fresh};
    runApp.ConfigPath = app.ConfigPath;
    runApp.AdFilePath = app.AdFilePath;
    // The fixture's settings are copied first, then only the three under test are changed.
    runApp.settings = app.settings;
    runApp.settings.keepDate = c.keepDate;
    runApp.settings.insertAd = c.insertAd;
    runApp.settings.addComment = c.addComment;
    StatusPanel panel(runApp);
    const ProcessResult result = PROCESSFILES(fresh, std::vector{padded("GAME.ZIP")}, processOptions(runApp), panel, log);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(fresh.commandLines(), c.lines) << c.keepDate << c.insertAd << c.addComment;
    EXPECT_FALSE(result.stopped);
  }
}

TEST_F(ProcessFiles, PanelWithAdAndCommentShowsEachStepWorkingThenCompleted) {
  app.settings.insertAd = "Yes";
  app.settings.addComment = "Yes";
  app.settings.useScan = "Yes";
  app.settings.sound = "Yes";
  names({"GAME.ZIP", "B.ZIP"});
  std::vector<Cells> during;
  std::vector<std::size_t> tonesBefore;
  // The screen and the tone count are recorded just before each PKZIP command.
  shell.onRun([&](const std::string&, bool) {
    during.push_back(console.cells());
    tonesBefore.push_back(device.tones().size());
    return 0;
  });
  EXPECT_EQ(run().failed, 0);
  // Two archives with two commands each.
  ASSERT_EQ(during.size(), 4u);

  EXPECT_TRUE(showsAt(during[0], 22, 11, "Processing files", 0x1E));
  EXPECT_TRUE(showsAt(during[0], 22, 32, "[ESC to abort]", 0x1F));
  EXPECT_TRUE(showsAt(during[0], 20, 32, "Active", kValue));
  // The advertisement step: the name, row 17 working, row 18 cleared.
  EXPECT_TRUE(showsAt(during[0], 16, 32, "GAME.ZIP    ", kName));
  EXPECT_TRUE(showsAt(during[0], 17, 32, "Working", kWorking));
  // The 18-character field starting at column 31 is blanked, not just the text at column 32.
  EXPECT_TRUE(showsAt(during[0], 18, 31, std::string(18, ' '), kValue));
  EXPECT_TRUE(showsAt(during[0], 19, 31, std::string(18, ' '), kValue));
  // The comment step: both authenticity rows completed together.
  EXPECT_TRUE(showsAt(during[1], 17, 32, "Completed", kValue));
  EXPECT_TRUE(showsAt(during[1], 18, 32, "Completed", kValue));
  EXPECT_TRUE(showsAt(during[1], 19, 32, "Working", kWorking));
  // The next archive starts from cleared fields.
  EXPECT_TRUE(showsAt(during[2], 16, 32, "B.ZIP       ", kName));
  EXPECT_TRUE(showsAt(during[2], 18, 31, std::string(18, ' '), kValue));
  EXPECT_TRUE(showsAt(during[2], 19, 31, std::string(18, ' '), kValue));
  for (int row : {17, 18, 19}) EXPECT_TRUE(showsAt(console.cells(), row, 32, "Completed", kValue)) << row;

  // The signal sounds at each archive's start and before its comment step.
  EXPECT_EQ(tonesBefore, (std::vector<std::size_t>{4, 8, 12, 16}));
  EXPECT_FALSE(console.cursor().visible);
}

TEST_F(ProcessFiles, PanelWithoutAdAndCommentKeepsNoneAndAlternatesRowEighteen) {
  names({"GAME.ZIP"});
  std::vector<Cells> during;
  shell.onRun([&](const std::string&, bool) {
    during.push_back(console.cells());
    return 0;
  });
  run();
  ASSERT_EQ(during.size(), 2u);
  // Rows 17, 19 and 20 stay the same across both commands and afterwards.
  for (const Cells& cells : {during[0], during[1], console.cells()}) {
    EXPECT_TRUE(showsAt(cells, 17, 32, "None", kValue));
    EXPECT_TRUE(showsAt(cells, 19, 32, "None", kValue));
    EXPECT_TRUE(showsAt(cells, 20, 32, "Inactive", kValue));
  }
  // Row 18 shows Working during the QEL.PRO deletion and Completed by the time the comment
  // clearing runs.
  EXPECT_TRUE(showsAt(during[0], 18, 32, "Working", kWorking));
  EXPECT_TRUE(showsAt(during[1], 18, 32, "Completed", kValue));
  EXPECT_TRUE(device.tones().empty());  // sound is off
}

TEST_F(ProcessFiles, CountZeroWritesThePanelAndLooksAtNothingElse) {
  // Typed before the run. With nothing listed, it must still be waiting afterwards.
  device.type("\x1b");
  const ProcessResult result = run();
  EXPECT_EQ(result.failed, 0);
  EXPECT_TRUE(shell.calls().empty());
  EXPECT_TRUE(showsAt(console.cells(), 22, 11, "Processing files", 0x1E));
  EXPECT_TRUE(showsAt(console.cells(), 20, 32, "Inactive", kValue));
  EXPECT_EQ(waitingKeys(console), 1u);
  EXPECT_FALSE(result.stopped);
}

TEST_F(ProcessFiles, EscapeTestBetweenArchives) {
  struct Case {
    const char* what;
    std::string during;  // the command line the keys are typed under
    std::function<void(testing::FrameRecorder&)> keys;
    std::size_t calls;
    bool aborted;
    std::size_t keysLeft;
  };
  // Between archives, only the first waiting key is looked at. Key code 27, extended or not, is
  // taken and stops the run. Any other key stays waiting and hides the keys behind it. After the
  // last archive, nothing is checked, so the Escape stays.
  const Case cases[] = {
      {"Escape during file 2 of 3", "-!z B.ZIP", [](auto& d) { d.type("\x1b"); }, 4, true, 0},
      {"Escape during the last file", "-!z C.ZIP", [](auto& d) { d.type("\x1b"); }, 6, false, 1},
      {"another key first hides the Escape", "-!d A.ZIP", [](auto& d) { d.type("x\x1b"); }, 6, false, 2},
      {"an extended key with code 27", "-!z A.ZIP", [](auto& d) { d.extended(27); }, 2, true, 0},
      {"an extended Escape-less key", "-!z A.ZIP", [](auto& d) { d.extended(72); }, 6, false, 1},
  };
  for (const Case& c : cases) {
    // Each case has its own device and console, so typed keys don't carry over into the next case.
    testing::FrameRecorder keys;
    Console keyConsole{keys};
    RecordingShell fresh;
    App runApp{keyConsole, fs, fresh};
    runApp.settings = app.settings;
    fresh.onRun([&](const std::string& line, bool) {
      if (line.find(c.during) != std::string::npos) c.keys(keys);
      return 0;
    });
    StatusPanel panel(runApp);
    const ProcessResult result =
        PROCESSFILES(fresh, std::vector{padded("A.ZIP"), padded("B.ZIP"), padded("C.ZIP")}, processOptions(runApp), panel, log);
    EXPECT_EQ(fresh.calls().size(), c.calls) << c.what;
    EXPECT_EQ(result.stopped, c.aborted) << c.what;
    EXPECT_EQ(waitingKeys(keyConsole), c.keysLeft) << c.what;
  }
}

TEST_F(ProcessFiles, EscapeDuringTheDelayEndsItAndStopsTheRun) {
  app.settings.delay = "Yes";
  names({"A.ZIP", "B.ZIP"});
  double typedAt = 0;
  // The Escape arrives 0.25 s into A.ZIP's comment command, so it is waiting when the pause after
  // A begins.
  typeDuring("-!z A.ZIP", [&] {
    typedAt = device.now();
    device.after(0.25).type("\x1b");
  });
  EXPECT_TRUE(run().stopped);
  // B.ZIP never runs: only A.ZIP's two commands were made.
  EXPECT_EQ(shell.calls().size(), 2u);
  // The pause was cut short by the Escape.
  EXPECT_LT(device.now() - typedAt, 0.5);  // the pause did not run its second
  // The Escape that stopped the run was read, not left waiting.
  EXPECT_EQ(waitingKeys(console), 0u);
}

TEST_F(ProcessFiles, TheDelayFollowsTheLastFileToo) {
  app.settings.delay = "Yes";
  names({"A.ZIP"});
  double lastCall = 0;
  shell.onRun([&](const std::string&, bool) {
    lastCall = device.now();
    return 0;
  });
  run();
  // With only one archive, the pause of at least one second still runs after it.
  EXPECT_GE(device.now() - lastCall, 1.0);
}

TEST_F(ProcessFiles, AFailedStepShowsFailedGoesOnAndIsLogged) {
  app.settings.insertAd = "Yes";
  app.settings.addComment = "Yes";
  dir("c/BBS");
  // A file-backed log whose header holds this stamp and work directory.
  log = RunLog(fs, "C:\\BBS\\QEL.LOG", "2026-12-13 02:00:00", "C:\\FILES");
  names({"A.ZIP", "BAD.ZIP", "C.ZIP"});
  std::vector<Cells> during;
  shell.onRun([&](const std::string& line, bool) {
    during.push_back(console.cells());
    // Only BAD.ZIP's advertisement step fails. It writes output and exits with status 3.
    if (line.find("-!a BAD.ZIP") == std::string::npos) return 0;
    shell.write("PKZIP: BAD.ZIP: not a ZIP archive\n");
    return 3;
  });
  const ProcessResult result = run();
  EXPECT_EQ(result.failed, 1);
  // Indexes 0–1 are A.ZIP, 2–3 are BAD.ZIP, 4–5 are C.ZIP. during[3] is BAD.ZIP's comment step.
  ASSERT_EQ(during.size(), 6u);
  EXPECT_TRUE(showsAt(during[3], 17, 31, " FAILED" + std::string(11, ' '), kValue));
  EXPECT_TRUE(showsAt(during[3], 18, 31, " FAILED" + std::string(11, ' '), kValue));
  EXPECT_TRUE(showsAt(during[3], 19, 32, "Working", kWorking));  // the comment step still runs
  EXPECT_TRUE(showsAt(during[4], 17, 32, "Working", kWorking));  // the next archive starts afresh
  EXPECT_TRUE(showsAt(during[4], 18, 31, std::string(18, ' '), kValue));
  EXPECT_FALSE(result.stopped);
  EXPECT_FALSE(everShown("PKZIP:"));  // the message went to the log only

  const std::string written = fileBytes(c / "BBS" / "QEL.LOG");
  // rfind from position 0 only matches at the start, so the log must open with this header.
  EXPECT_EQ(written.rfind("=== QEL processing run 2026-12-13 02:00:00\nWork directory: C:\\FILES\n", 0), 0u)
      << written;
  EXPECT_NE(written.find("PKZIP -!a A.ZIP C:\\BBS\\AD.TXT > NUL\n  exit status 0\n"), std::string::npos) << written;
  // The command's output is logged under its exit status, indented four spaces.
  EXPECT_NE(written.find("PKZIP -!a BAD.ZIP C:\\BBS\\AD.TXT > NUL\n  exit status 3\n"
                         "    PKZIP: BAD.ZIP: not a ZIP archive\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("FAILED: BAD.ZIP\n"), std::string::npos) << written;
  EXPECT_NE(written.find("Processed 3 files, 1 FAILED\n"), std::string::npos) << written;
}

TEST_F(ProcessFiles, AFailedClearingOfTheCommentShowsOnItsRowUntilTheNextArchive) {
  names({"A.ZIP", "B.ZIP"});
  std::vector<Cells> during;
  shell.onRun([&](const std::string& line, bool) {
    during.push_back(console.cells());
    // Every comment command fails, so each archive counts as failed once.
    return line.find("-!z") != std::string::npos ? 1 : 0;
  });
  EXPECT_EQ(run().failed, 2);
  ASSERT_EQ(during.size(), 4u);
  // During A.ZIP's comment step, row 19 still shows None because the comment option is off.
  EXPECT_TRUE(showsAt(during[1], 19, 32, "None", kValue));
  EXPECT_TRUE(showsAt(during[2], 19, 31, " None" + std::string(13, ' '), kValue));  // put back for B.ZIP
  // B.ZIP's failed comment step is left on row 19 after the run, while row 18 shows Completed.
  EXPECT_TRUE(showsAt(console.cells(), 19, 31, " FAILED" + std::string(11, ' '), kValue));
  EXPECT_TRUE(showsAt(console.cells(), 18, 32, "Completed", kValue));
}

// What an unattended run relies on: the run reports, the observer shows.
TEST_F(ProcessFiles, TheRunItselfNeverDrawsSoundsOrReadsKeys) {
  app.settings.sound = "Yes";
  app.settings.delay = "Yes";
  names({"A.ZIP", "B.ZIP"});
  device.type("\x1b");
  const Cells before = console.cells();
  // With a bare RunObserver in place of the panel, sound and delay are on, yet none of it reaches
  // the device.
  RunObserver quiet;
  const ProcessResult result = PROCESSFILES(shell, listed, processOptions(app), quiet, log);
  EXPECT_EQ(result.failed, 0);
  EXPECT_EQ(shell.calls().size(), 4u);
  EXPECT_EQ(console.cells(), before);
  EXPECT_TRUE(device.tones().empty());
  // The clock never moved, so the run itself waited for no pause.
  EXPECT_EQ(device.now(), 0);
  // The Escape typed before the run is still waiting, and the run was not stopped.
  EXPECT_EQ(device.pendingKeys(), 1u);
  EXPECT_FALSE(result.stopped);
}

}  // namespace
}  // namespace qel
