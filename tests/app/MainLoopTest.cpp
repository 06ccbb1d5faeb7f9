// Whole runs of QEL on a scripted console: the main loop's keys, the shell,
// the list display, the change of directory, and the outcome of the run.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/ProgramFixture.h"
#include "app/ProcessingStart.h"
#include "app/Qel.h"

namespace qel {
namespace {

// QEL.CFG as written before the run; the settings test checks the file is still byte for byte the
// same after changes that were not saved.
const std::string kExample = "\"3.0\",\"No\",\"\",\"No\",\"\",\"\",\"\",\"Yes\",\"No\",\"\",\"Yes\",\"No\"\r\n";

// C:\FILES gets three ZIP files created out of alphabetical order and D:\NEW four, so the counts 3
// and 4 tell the two directories apart.
struct MainLoop : testing::ProgramFixture {
  MainLoop() {
    file("c/QEL/QEL.CFG", kExample);
    for (const char* name : {"B.ZIP", "A.ZIP", "C.ZIP"}) file(std::string("c/FILES/") + name);
    for (const char* name : {"W.ZIP", "X.ZIP", "Y.ZIP", "Z.ZIP"}) file(std::string("d/NEW/") + name);
  }
  // Keys the program reads after the flush at the start of a pass or prompt.
  void later(std::string_view keys) {
    // Each key gets its own delay, so it is not typed until some time after the one before it
    // instead of all of them arriving at once.
    for (char key : keys) device.after(0.5).type(std::string(1, key));
  }
  int run(const std::string& tail = "C:\\FILES") { return runQel(app, tail); }

  // Frames that wait for a command, in order.
  std::vector<Cells> awaiting() const {
    std::vector<Cells> frames;
    for (const Cells& frame : device.frames) {
      // The blank at row 20 column 63, where the typed command appears, keeps only frames drawn
      // before a command key was echoed, giving one frame per pass of the main loop.
      if (testing::cellText(frame, 22, 11, 26) == "Awaiting Command" && testing::cellText(frame, 20, 63, 63) == " ") {
        frames.push_back(frame);
      }
    }
    return frames;
  }
};

TEST_F(MainLoop, CommandEightEndsWithoutProcessing) {
  // The 8 ends the run and the space dismisses the outcome message.
  later("8 ");
  EXPECT_EQ(run(), 0);

  const auto waiting = awaiting();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(testing::cellText(waiting[0], 8, 52, 74), "Total files found = 3  ");
  EXPECT_EQ(testing::cellText(waiting[0], 9, 52, 74), "Files selected    = 3  ");
  // 0x1C is light red on blue for the count, 0x1E yellow on blue for the status line.
  EXPECT_EQ(cellAttr(waiting[0][cellIndex(8, 72)]), 0x1C);
  EXPECT_EQ(cellAttr(waiting[0][cellIndex(22, 11)]), 0x1E);

  const Cells* outcome = frameShowing(22, "Exiting program");
  ASSERT_TRUE(outcome);
  EXPECT_EQ(testing::cellText(*outcome, 22, 10, 48), " Exiting program - Files NOT processed!");
  EXPECT_EQ(cellAttr((*outcome)[cellIndex(22, 11)]), 0x1E);
  EXPECT_EQ(testing::cellText(*outcome, 22, 55, 55), "\xAF");
  EXPECT_EQ(testing::cellText(*outcome, 22, 75, 75), "\xAE");
  EXPECT_EQ(testing::cellText(*outcome, 20, 63, 63), "8");

  // After the run every cell is a blank in light grey on black, the directory is the one the run
  // started in, and every typed key was read.
  for (int cell = 0; cell < kRows * kColumns; ++cell) ASSERT_EQ(console.cells()[cell], makeCell(' ', 0x07)) << cell;
  EXPECT_EQ(GETDIR(fs, ""), "C:\\FILES");
  EXPECT_EQ(device.pendingKeys(), 0u);
}

TEST_F(MainLoop, OtherKeysAreIgnoredAndSpaceTurnsThePanelPage) {
  // Digit 9, a letter, Escape, Enter and extended code 72 are all keys that must leave the panel
  // as it is.
  device.after(0.5).type("9a\x1b\r");
  device.extended(72);
  later(" ");
  later("  8 ");
  EXPECT_EQ(run(), 0);

  const auto waiting = awaiting();
  // Three spaces give four waiting frames, the page going 1, 2, 1, 2, so the run ends on page 2.
  ASSERT_EQ(waiting.size(), 4u);
  EXPECT_NE(testing::cellText(waiting[0], 10).find("Use McAfee's virus SCAN"), std::string::npos);
  EXPECT_NE(testing::cellText(waiting[1], 10).find("Keep old ZIP file date"), std::string::npos);
  EXPECT_NE(testing::cellText(waiting[2], 10).find("Use McAfee's virus SCAN"), std::string::npos);
  EXPECT_NE(testing::cellText(waiting[3], 10).find("Keep old ZIP file date"), std::string::npos);
  EXPECT_EQ(app.SettingsPage, 2);
}

TEST_F(MainLoop, ChangeToAMissingDirectoryChangesNothing) {
  later("3");
  device.after(0.5).type("C:\\NOPE\r");
  // The leading space dismisses the "Path remains unchanged." message.
  later(" 8 ");
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(everShown("Path remains unchanged."));
  const auto waiting = awaiting();
  ASSERT_EQ(waiting.size(), 2u);
  // The found count is still 3: the list of C:\FILES was not replaced.
  EXPECT_EQ(testing::cellText(waiting[1], 8, 71, 74), " 3  ");
  EXPECT_EQ(GETDIR(fs, ""), "C:\\FILES");
}

TEST_F(MainLoop, ShellListAndChangeOfDirectoryDropTheSelection) {
  // The shell stands in for a selection of two names being made.
  Cells shellScreen{};
  // Runs when QEL starts the shell: it records the screen the shell is given and leaves a
  // selection of two names behind.
  shell.onRun([this, &shellScreen](const std::string&, bool) {
    shellScreen = console.cells();
    ZipList& list = app.zipList;
    list.selection[1] = "A.ZIP       ";
    list.selection[2] = "C.ZIP       ";
    list.selectionCount = 2;
    list.selectedCount = 2;
    return 0;
  });
  later("7");
  later("5");
  later(" ");  // ends the list
  later("3");
  device.after(0.5).type((d / "NEW").string() + "\r");
  later("8 ");
  EXPECT_EQ(run(), 0);

  ASSERT_EQ(shell.calls().size(), 1u);
  // Command 7 opens the shell with an empty command line and the flag true.
  EXPECT_EQ(shell.calls()[0], (RecordingShell::Call{"", true}));
  EXPECT_EQ(testing::cellText(shellScreen, 3, 10, 37), "Type 'EXIT' to return to QEL");
  EXPECT_EQ(cellAttr(shellScreen[cellIndex(3, 10)]), 0x1F);
  EXPECT_EQ(testing::cellText(shellScreen, 2, 48, 48), "\xDB");
  EXPECT_EQ(testing::cellText(shellScreen, 5), std::string(80, ' '));

  const Cells* listed = frameShowing(1, "Current Directory");
  ASSERT_TRUE(listed);
  // Command 5 lists the selection, each name as its eight-character base and its extension, with
  // nothing after the second name.
  EXPECT_EQ(testing::cellText(*listed, 5, 1, 28), " A       .ZIP  C       .ZIP ");
  EXPECT_EQ(testing::cellText(*listed, 5, 29, 42), std::string(14, ' '));

  const auto waiting = awaiting();
  ASSERT_EQ(waiting.size(), 4u);
  // Waiting frames are the start, after the shell, after the list and after the change of
  // directory; the second shows the two selected names.
  EXPECT_EQ(testing::cellText(waiting[1], 9, 71, 74), " 2  ");
  // In D:\NEW all four names count as selected while the selection list is emptied.
  EXPECT_EQ(testing::cellText(waiting[3], 8, 71, 74), " 4  ");
  EXPECT_EQ(testing::cellText(waiting[3], 9, 71, 74), " 4  ");
  EXPECT_EQ(app.zipList.selectionCount, 0);
  EXPECT_EQ(GETDIR(fs, ""), "D:\\NEW");
}

TEST_F(MainLoop, ACdInTheShellReadsTheNewDirectoryAndDropsTheSelection) {
  for (const char* name : {"P.ZIP", "Q.ZIP"}) file(std::string("c/OTHER/") + name);
  shell.onRun([this](const std::string&, bool) {
    app.zipList.selection[1] = "A.ZIP       ";
    app.zipList.selectionCount = 1;
    app.zipList.selectedCount = 1;
    int error = 0;
    // The shell moves the current directory itself, without QEL's change-directory command.
    CHANGEDIR(fs, "C:\\OTHER", error);
    return 0;
  });
  later("75");
  later(" 8 ");
  EXPECT_EQ(run(), 0);
  const auto waiting = awaiting();
  ASSERT_EQ(waiting.size(), 3u);
  EXPECT_EQ(testing::cellText(waiting[1], 6, 24, 31), "C:\\OTHER");
  // Found and selected are both 2: QEL read C:\OTHER after the shell returned and dropped the
  // earlier selection.
  EXPECT_EQ(testing::cellText(waiting[1], 8, 71, 74), " 2  ");
  EXPECT_EQ(testing::cellText(waiting[1], 9, 71, 74), " 2  ");
  const Cells* listed = frameShowing(1, "Current Directory");
  ASSERT_TRUE(listed);
  EXPECT_EQ(testing::cellText(*listed, 5, 1, 28), " P       .ZIP  Q       .ZIP ");
  EXPECT_EQ(app.zipList.selectionCount, 0);
}

TEST_F(MainLoop, TheShellCannotLeaveQelInADirectoryTooLongForDos) {
  // Eight eight-letter components with seven slashes: 71 characters after "C:\".
  const std::string deep = "DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD";
  dir("c/" + deep);
  shell.onRun([this, deep](const std::string&, bool) {
    EXPECT_EQ(fs.drives().setCurrentDirectory(c / deep), 0);
    return 0;
  });
  later("7");
  // The longer delay lets the caution appear before the space that dismisses it is typed.
  device.after(5).type(" ");  // ends the caution, once it is on screen
  later("8 ");
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(everShown("Directory too long for DOS - map a drive onto it with QEL_DRIVES"));
  EXPECT_TRUE(everShown("Work directory remains C:\\FILES"));
  const auto waiting = awaiting();
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(testing::cellText(waiting[1], 8, 71, 74), " 3  ");
  EXPECT_EQ(GETDIR(fs, ""), "C:\\FILES");
}

TEST_F(MainLoop, ChangeToTheSameDirectoryReadsTheListAgainAndKeepsTheSelection) {
  shell.onRun([this](const std::string&, bool) {
    app.zipList.selection[1] = "A.ZIP       ";
    app.zipList.selectionCount = 1;
    app.zipList.selectedCount = 1;
    file("c/FILES/D.ZIP");  // appears meanwhile
    return 0;
  });
  later("7");
  later("3");
  device.after(0.5).type("C:\\FILES\r");
  later("8 ");
  EXPECT_EQ(run(), 0);
  const auto waiting = awaiting();
  ASSERT_EQ(waiting.size(), 3u);
  // The shell left the current directory alone, so D.ZIP is not counted yet; changing to the same
  // directory with command 3 reads it.
  EXPECT_EQ(testing::cellText(waiting[1], 8, 71, 74), " 3  ");  // the shell did not move: no new reading
  EXPECT_EQ(testing::cellText(waiting[2], 8, 71, 74), " 4  ");
  // After that reading 4 names are found and the one selected name is kept.
  EXPECT_EQ(testing::cellText(waiting[2], 9, 71, 74), " 1  ");
  EXPECT_EQ(app.zipList.selectionCount, 1);
}

TEST_F(MainLoop, ChangedSettingsHaveTheirFilesCheckedAtOnce) {
  later("4");
  // [1] names a file that is not there, [2] to [6] No; confirmed, not saved.
  device.after(0.5).type("Ygone.txt\r").type("NNNNN").type("Y").type("N").type(" ");
  device.after(3).type(" ");  // the caution, after its beeps
  later("8 ");
  EXPECT_EQ(run(), 0);

  const Cells* caution = frameShowing(3, "Caution - Unable to locate ZIP comment file!");
  ASSERT_TRUE(caution);
  EXPECT_EQ(testing::cellText(*caution, 5, 1, 28), "          => C:\\QEL\\GONE.TXT");
  EXPECT_EQ(testing::cellText(*caution, 14, 1, 39), std::string(22, ' ') + "\xAF Press Any Key \xAE");
  // The missing file turns the comment option off, while the file's name is kept.
  EXPECT_EQ(app.settings.addComment, "No");
  EXPECT_EQ(app.settings.commentFile, "GONE.TXT");
  EXPECT_EQ(fileBytes(configFile()), kExample);
  EXPECT_EQ(awaiting().size(), 2u);
  EXPECT_EQ(device.pendingKeys(), 0u);
}

TEST_F(MainLoop, DirectoryWithoutZipFilesAsksForAnotherBeforeAnyCommand) {
  dir("c/EMPTY");
  later(" ");  // the message on the status line
  device.after(0.5).type("C:\\FILES\r");
  later("8 ");
  // The start directory has no ZIP files, so before the first command QEL shows the message, and a
  // space later asks for another directory.
  EXPECT_EQ(run("C:\\EMPTY"), 0);
  // Eight tones in all: those of the no-ZIP alert and those of the outcome.
  EXPECT_EQ(device.tones().size(), 8u);  // the no-ZIP alert, then the outcome's
  EXPECT_TRUE(everShown("No ZIP files in current directory!"));
  const auto waiting = awaiting();
  // Only one waiting frame: the first pass already shows C:\FILES and its three names.
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(testing::cellText(waiting[0], 8, 71, 74), " 3  ");
  EXPECT_NE(testing::cellText(waiting[0], 6).find("C:\\FILES"), std::string::npos);
}

TEST_F(MainLoop, ListOfSeventyOneNamesTakesTwoPages) {
  // Together with A, B and C this makes 71 names; five columns of 14 rows hold 70 on a page, so
  // F071 alone goes to the second.
  for (int i = 4; i <= 71; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.ZIP", i);
    file(std::string("c/FILES/") + name);
  }
  later("5");
  // The first "x" answers "More...." and the second the "Press Any Key" on the second page.
  later("x");
  later("x");
  later("8 ");
  EXPECT_EQ(run(), 0);
  const Cells* first = frameShowing(22, "More....");
  ASSERT_TRUE(first);
  EXPECT_EQ(testing::cellText(*first, 22, 11, 18), "More....");
  EXPECT_EQ(testing::cellText(*first, 22, 26, 26), "\xAF");
  EXPECT_EQ(testing::cellText(*first, 22, 44, 44), "\xAE");
  EXPECT_EQ(testing::cellText(*first, 5, 1, 14), " A       .ZIP ");
  // Row 18, column 57 is the last place of the first page, holding the seventieth name.
  EXPECT_EQ(testing::cellText(*first, 18, 57, 70), " F070    .ZIP ");
  const Cells* second = frameShowing(5, "F071");
  ASSERT_TRUE(second);
  EXPECT_EQ(testing::cellText(*second, 9, 26, 44), "\xAF  Press Any Key  \xAE");
}

TEST_F(MainLoop, ProcessingRunsTheSelectionThenTheScan) {
  // Ten names found, three selected.
  ZipList& list = app.zipList;
  for (int i = 1; i <= 10; ++i) list.names[i] = "N" + std::to_string(i) + ".ZIP";
  for (int i = 1; i <= 3; ++i) list.selection[i] = "S" + std::to_string(i) + ".ZIP";
  list.foundCount = 10;
  list.selectionCount = 3;
  list.selectedCount = 3;
  app.settings.useScan = "Yes";

  std::vector<std::string> processed, scanned;
  ProcessingProcedures procedures;
  procedures.processFiles = [&](App&, std::span<const std::string> names, RunLog&) {
    processed.assign(names.begin(), names.end());
    return ProcessResult{};
  };
  procedures.virusScan = [&](App&, const std::string& workDir, std::span<const std::string> names, RunLog&) {
    scanned.push_back(workDir);
    scanned.insert(scanned.end(), names.begin(), names.end());
    return 0;
  };
  // The space is typed after four seconds so that the three-second scan notice has passed.
  device.after(4).type(" ");  // after the three seconds of the scan notice
  startProcessing(app, procedures);
  showOutcome(app);

  EXPECT_EQ(processed, (std::vector<std::string>{"S1.ZIP", "S2.ZIP", "S3.ZIP"}));
  EXPECT_EQ(scanned, (std::vector<std::string>{"C:\\", "S1.ZIP", "S2.ZIP", "S3.ZIP"}));
  EXPECT_TRUE(frameShowing(22, "Proceeding with virus SCAN......."));
  const Cells* done = frameShowing(22, "Task Completed");
  ASSERT_TRUE(done);
  EXPECT_EQ(testing::cellText(*done, 22, 10, 45), " Task Completed - 3 files processed!");
  // The outcome screen still shows 10 found and 3 selected.
  EXPECT_EQ(testing::cellText(*done, 8, 71, 74), " 10 ");
  EXPECT_EQ(testing::cellText(*done, 9, 71, 73), " 3 ");
}

TEST_F(MainLoop, AbortedRunShowsNoScanAndTheAbortOutcome) {
  app.zipList.foundCount = 2;
  app.settings.useScan = "Yes";
  bool scanned = false;
  ProcessingProcedures procedures;
  // The second field of the result reports an abort, so no scan must follow.
  procedures.processFiles = [](App&, std::span<const std::string>, RunLog&) { return ProcessResult{0, true}; };
  procedures.virusScan = [&](App&, const std::string&, std::span<const std::string>, RunLog&) {
    scanned = true;
    return 0;
  };
  later(" ");
  startProcessing(app, procedures);
  showOutcome(app);
  EXPECT_FALSE(scanned);
  EXPECT_EQ(device.beeps(), 2);
  const Cells* aborted = frameShowing(22, "User aborted");
  ASSERT_TRUE(aborted);
  EXPECT_EQ(testing::cellText(*aborted, 22, 10, 45), " User aborted - Files NOT processed!");
}

// Infections are named before failures, and the line ends before the frame
// at column 55 even at 255 of 255.
TEST_F(MainLoop, TheOutcomeLineNamesInfectionsFirst) {
  // RunOutcome's first value is the failures and its second the infections, as the expected lines
  // show.
  struct Case {
    int found;
    RunOutcome outcome;
    std::string line;
  };
  const Case cases[] = {
      {12, {0, 0}, " Task Completed - 12 files processed!"},
      {12, {3, 0}, " Task Completed - 3 of 12 files FAILED!"},
      {12, {3, 2}, " Task Completed - 2 of 12 INFECTED!"},
      {255, {0, 255}, " Task Completed - 255 of 255 INFECTED!"},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that frameShowing can only find this case's outcome frame.
    device.frames.clear();
    app.zipList.foundCount = c.found;
    later(" ");
    showOutcome(app, c.outcome);
    const Cells* done = frameShowing(22, "Task Completed");
    ASSERT_TRUE(done) << c.line;
    // Columns 10 to 54 are 45 characters, the line padded with blanks; the 255 case takes 38 of
    // them.
    EXPECT_EQ(testing::cellText(*done, 22, 10, 54), c.line + std::string(45 - c.line.size(), ' ')) << c.line;
  }
}

// A key made for the run, no board name: a caution screen says so before
// the run, and any key goes on to the run on the main screen.
TEST_F(MainLoop, WhatTheBoardsIdentityLacksIsSaidBeforeTheRun) {
  app.zipList.foundCount = 2;
  bool processedAfterTheCaution = false;
  ProcessingProcedures procedures;
  // Two notices are returned at once: a newly made key with its fingerprint, and no board name.
  procedures.identity = [](App&, RunLog&) {
    return std::vector<IdentityNotice>{
        {IdentityNotice::Kind::NewKey, "/srv/bbs/qel/QELMARK.KEY", "099a 76ee 30e9 650b 4111 ddb1 29ff 41ed", {}},
        {IdentityNotice::Kind::NoBoardName, "C:\\BBS\\QELBOARD.TXT", {}, {}}};
  };
  procedures.processFiles = [&](App&, std::span<const std::string>, RunLog&) {
    // True only when the "x" has already been read, which shows the caution was dismissed before
    // any file was processed.
    processedAfterTheCaution = device.pendingKeys() == 0;
    return ProcessResult{};
  };
  later("x");
  startProcessing(app, procedures);
  EXPECT_TRUE(processedAfterTheCaution);
  EXPECT_EQ(device.beeps(), 2);
  const Cells* caution = frameShowing(3, "Caution - New signing key made for this board!");
  ASSERT_TRUE(caution);
  std::string screen;
  // The whole caution screen, one line per row, so that each expected line is searched for
  // wherever it stands.
  for (int r = 1; r <= kRows; ++r) screen += testing::cellText(*caution, r) + "\n";
  for (const char* line : {"          => /srv/bbs/qel/QELMARK.KEY", "Fingerprint: 099a 76ee 30e9 650b 4111 ddb1 29ff 41ed",
                           "* Back it up (cp -p) and keep the copy private *", "Caution - No board name is set!",
                           "          => C:\\BBS\\QELBOARD.TXT", "or set QEL_BOARD_NAME", "Press Any Key"}) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
}

}  // namespace
}  // namespace qel
