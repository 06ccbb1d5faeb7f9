// Command 1 in a whole run of QEL on a scripted console with a recording
// shell: the processing run on the main screen, the scan notice and the
// scan, the main screen again, the outcome line and QEL.LOG.
#include <gtest/gtest.h>

#include "app/ProcessingStart.h"
#include "app/Qel.h"
#include "settings/ConfigFile.h"
#include "support/ProgramFixture.h"

namespace qel {
namespace {

using testing::cellText;

// Ad, comment, keep date and the scan on; sound and delay off.
Settings runSettings() {
  Settings settings;
  settings.addComment = "Yes";
  settings.commentFile = "COMMENT.TXT";
  settings.useScan = "Yes";
  settings.noMemCheck = "No";
  settings.scanAll = "No";
  settings.noReport = "Yes";
  settings.sound = "No";
  settings.insertAd = "Yes";
  settings.adFile = "AD.TXT";
  settings.keepDate = "Yes";
  settings.delay = "No";
  return settings;
}

struct ProcessingRun : testing::ProgramFixture {
  ProcessingRun() {
    // QEL.CFG is written from runSettings() in the config file's own format, so every case starts
    // from these settings.
    file("c/QEL/QEL.CFG", configFileText(runSettings()));
    file("c/QEL/AD.TXT", "ad");
    file("c/QEL/COMMENT.TXT", "comment");
    // The board's key and name are set up: no caution before the run.
    file("c/QEL/QELMARK.KEY", "key");
    file("c/QEL/QELBOARD.TXT", "Night Owl BBS\r\n");
    // The archives are created in the order C, A, B, yet every expected command list runs A, B, C.
    for (const char* name : {"C.ZIP", "A.ZIP", "B.ZIP"}) file(std::string("c/FILES/") + name);
  }
};

TEST_F(ProcessingRun, CommandOneProcessesScansAndReportsTheOutcome) {
  struct Case {
    const char* what;
    std::string failing;     // a command line that fails
    std::string escapeDuring;  // a command line during which Escape is typed
    std::string outcome;
    bool scanned;
  };
  const Case cases[] = {
      {"all well", "", "", " Task Completed - 3 files processed!", true},
      {"one archive failed", "-!ka B.ZIP", "", " Task Completed - 1 of 3 files FAILED!", true},
      {"stopped with Escape", "", "-!kz A.ZIP", " User aborted - Files NOT processed!", false},
  };
  // Each case builds its own key recorder, console, shell and App, so frames, beeps and command
  // lines never carry over between cases. The files under c/ are shared, though.
  for (const Case& test : cases) {
    testing::FrameRecorder keys;
    keys.setPatience(30);
    Console runConsole{keys};
    RecordingShell runShell;
    App runApp{runConsole, fs, runShell};
    // The new App takes the fixture's ConfigPath, so it reads the QEL.CFG written by the fixture.
    runApp.ConfigPath = app.ConfigPath;
    runShell.onRun([&](const std::string& line, bool) {
      // An unpack leaves X.TXT in QEL-DIR. The directory must still be gone when the case ends.
      if (line.rfind("PKUNZIP", 0) == 0) file("c/FILES/QEL-DIR/X.TXT");
      // Escape, and later the key for the outcome's prompt.
      if (!test.escapeDuring.empty() && line.find(test.escapeDuring) != std::string::npos) {
        // Escape arrives while the matching command runs, and a space follows one step later for
        // the outcome prompt. No scan prompt is typed, because an escaped run never scans.
        keys.type("\x1b").after(1).type(" ");
      }
      // Exit status 1 marks only the command matching `failing`. For example, "-!ka B.ZIP" fails
      // B's ad step, which gives "1 of 3 files FAILED".
      return !test.failing.empty() && line.find(test.failing) != std::string::npos ? 1 : 0;
    });
    keys.after(0.5).type("1");
    if (test.scanned) {
      keys.after(10).type(" ");  // the scan's closing prompt, after the scan notice's three seconds
      keys.after(1).type(" ");   // the outcome's prompt
    }
    EXPECT_EQ(runQel(runApp, "C:\\FILES", fullScreenProcedures()), 0) << test.what;

    const std::vector<std::string> processing = {
        "PKZIP -!ka A.ZIP C:\\QEL\\AD.TXT > NUL", "PKZIP -!kz A.ZIP < C:\\QEL\\COMMENT.TXT > NUL",
        "PKZIP -!ka B.ZIP C:\\QEL\\AD.TXT > NUL", "PKZIP -!kz B.ZIP < C:\\QEL\\COMMENT.TXT > NUL",
        "PKZIP -!ka C.ZIP C:\\QEL\\AD.TXT > NUL", "PKZIP -!kz C.ZIP < C:\\QEL\\COMMENT.TXT > NUL"};
    std::vector<std::string> expected = processing;
    // Escape comes during A.ZIP's comment step, the second command. So only A's two PKZIP lines
    // are expected, with nothing for B or C.
    if (!test.escapeDuring.empty()) expected.resize(2);
    if (test.scanned) {
      for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) {
        // Each archive is unpacked into QEL-DIR and scanned there before the next archive is
        // unpacked.
        expected.push_back(std::string("PKUNZIP -dq ") + name + " C:\\FILES\\QEL-DIR > NUL");
        expected.push_back("SCAN C:\\FILES\\QEL-DIR /NOPAUSE /NOBREAK");
      }
    }
    EXPECT_EQ(runShell.commandLines(), expected) << test.what;

    const Cells* outcomeFrame = nullptr;
    // The frames are searched from the newest back, so the last picture that shows the outcome is
    // the one checked.
    for (auto frame = keys.frames.rbegin(); frame != keys.frames.rend() && !outcomeFrame; ++frame) {
      // The outcome's width sets the span. " Task Completed - 3 files processed!" has 36
      // characters, so columns 10 through 45 of row 22 are compared.
      if (cellText(*frame, 22, 10, 10 + static_cast<int>(test.outcome.size()) - 1) == test.outcome) outcomeFrame = &*frame;
    }
    ASSERT_TRUE(outcomeFrame) << test.what;
    EXPECT_EQ(cellText(*outcomeFrame, 22, 55, 55), "\xAF") << test.what;
    EXPECT_EQ(cellText(*outcomeFrame, 8, 71, 73), " 3 ") << test.what;  // the main screen again
    // Two beeps are expected only in the escaped case. The other two cases expect none.
    EXPECT_EQ(keys.beeps(), test.escapeDuring.empty() ? 0 : 2) << test.what;
    bool noticeShown = false;
    for (const Cells& frame : keys.frames) {
      // The notice appears in only some frames, so the flag only ever turns on.
      noticeShown = noticeShown || cellText(frame, 22, 11, 43) == "Proceeding with virus SCAN.......";
    }
    EXPECT_EQ(noticeShown, test.scanned) << test.what;
    EXPECT_FALSE(std::filesystem::exists(c / "FILES" / "QEL-DIR")) << test.what;
  }
}

TEST_F(ProcessingRun, EveryRunAppendsItsBlockToTheLog) {
  shell.onRun([this](const std::string& line, bool) {
    if (line.rfind("PKUNZIP", 0) == 0) file("c/FILES/QEL-DIR/X.TXT");
    return 0;
  });
  file("c/QEL/QEL.LOG", "an earlier run\n");
  device.after(0.5).type("1");
  device.after(10).type(" ");
  device.after(1).type(" ");
  EXPECT_EQ(runQel(app, "C:\\FILES", fullScreenProcedures()), 0);
  const std::string written = fileBytes(c / "QEL" / "QEL.LOG");
  // The log must start with the earlier text followed directly by the new block's header. This
  // shows the run appended to the log rather than replacing it.
  EXPECT_EQ(written.rfind("an earlier run\n=== QEL processing run ", 0), 0u) << written;
  EXPECT_NE(written.find("\nWork directory: C:\\FILES\nPKZIP -!ka A.ZIP C:\\QEL\\AD.TXT > NUL\n  exit status 0\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("Processed 3 files, 0 FAILED\nVirus scan of 3 files\n"), std::string::npos) << written;
  EXPECT_NE(written.find("SCAN C:\\FILES\\QEL-DIR /NOPAUSE /NOBREAK\n  exit status 0\n"), std::string::npos)
      << written;
  // "Virus scan completed\n" is 21 bytes long, so this checks that the log ends with exactly that
  // line.
  EXPECT_EQ(written.substr(written.size() - 21), "Virus scan completed\n");
}

TEST_F(ProcessingRun, WithTheScanOffThereIsNoScanNoticeAndNoUnpacking) {
  Settings settings = runSettings();
  settings.useScan = "No";
  file("c/QEL/QEL.CFG", configFileText(settings));
  device.after(0.5).type("1");
  device.after(2).type(" ");  // the outcome's prompt
  EXPECT_EQ(runQel(app, "C:\\FILES", fullScreenProcedures()), 0);
  // Every command starts with "PKZIP ", so neither PKUNZIP nor SCAN ran.
  for (const std::string& line : shell.commandLines()) EXPECT_EQ(line.rfind("PKZIP ", 0), 0u) << line;
  // Six commands are expected: the ad and the comment for each of the three archives.
  EXPECT_EQ(shell.commandLines().size(), 6u);
  for (const Cells& frame : device.frames) {
    // Only the notice's first 26 characters, columns 11 to 36, are compared. No frame may show
    // them.
    ASSERT_NE(cellText(frame, 22, 11, 36), "Proceeding with virus SCAN");
  }
  EXPECT_TRUE(everShown(" Task Completed - 3 files processed!"));
}

}  // namespace
}  // namespace qel
