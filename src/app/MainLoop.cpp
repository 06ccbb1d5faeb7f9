// The main command loop and its command table.
#include "app/MainLoop.h"

#include <array>
#include <string_view>

#include "settings/CheckSettingFiles.h"
#include "settings/ConfigMenu.h"
#include "settings/SettingsPanel.h"
#include "filelist/ReadZipList.h"
#include "filelist/SelectFiles.h"
#include "screens/ChangeWorkDir.h"
#include "screens/ListZips.h"
#include "screens/MainRegions.h"
#include "screens/MainScreen.h"
#include "toolkit/dos/DosErrors.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/screen/Screen.h"
#include "toolkit/shell/Shell.h"
#include "utilities/Utilities.h"

namespace qel {
namespace {

struct Loop {
  App& app;
  const ProcessingProcedures& procedures;
  std::string workDir;
  // Set back to 0 whenever the directory changes; the next pass then raises it to 1, which resets
  // selectedCount to foundCount and clears selectionCount.
  int passCounter = 0;
  bool startFlag = false;
  bool done = false;
};

void startBatch(Loop& loop) {
  // Key 1 then neither ends the loop nor sets startFlag, so the main screen is simply drawn again
  // and another key is awaited.
  if (!loop.procedures.processFiles) return;  // nothing to run yet
  loop.startFlag = true;
  // Both flags are set together: runMainLoop stops and returns true, and runQel then calls
  // startProcessing.
  loop.done = true;
}

void selectFiles(Loop& loop) {
  ZipList& list = loop.app.zipList;
  list.selectionCount = SELECTFILES(loop.app, list.names, list.foundCount, list.selection);
  // A selection count of 0 means no names were picked, so every found name counts as selected; for
  // example 0 picked of 40 found gives selectedCount 40.
  list.selectedCount = list.selectionCount != 0 ? list.selectionCount : list.foundCount;
}

void changeWorkDir(Loop& loop) {
  WIPESCREEN(loop.app.console, 15);
  const std::string before = loop.workDir;
  CHANGEWORKDIR(loop.app);
  // workDir was read just before this command was dispatched, so any change made in the menu
  // resets passCounter, and the next pass resets the selection.
  if (GETDIR(loop.app.fs, "") != before) loop.passCounter = 0;
}

void configure(Loop& loop) {
  WIPESCREEN(loop.app.console, 15);
  CONFIGMENU(loop.app, loop.app.ConfigPath);
  // The settings files are checked again after the menu, as runQel does at start-up.
  CHECKSETTINGFILES(loop.app);
}

void listZips(Loop& loop) {
  WIPESCREEN(loop.app.console, 15);
  ZipList& list = loop.app.zipList;
  // Equal counts mean no selection is active (see selectFiles), so the whole found list is shown;
  // otherwise only the selected names are.
  if (list.selectedCount == list.foundCount) {
    LISTZIPS(loop.app, loop.workDir, list.names, list.foundCount);
  } else {
    LISTZIPS(loop.app, loop.workDir, list.selection, list.selectionCount);
  }
}

void utilities(Loop& loop) {
  WIPESCREEN(loop.app.console, 15);
  // The utilities always get the whole found list, not the selection.
  UTILITIES(loop.app, loop.workDir, loop.app.zipList.names, loop.app.zipList.foundCount);
}


// A "cd" in the shell moves QEL too: then, as after command 3, the list is
// read again and the selection goes, so that no name of the old directory is
// ever handed to PKZIP in the new one.
void shell(Loop& loop) {
  const std::string before = GETDIR(loop.app.fs, "");
  shellToDos(loop.app);
  if (GETDIR(loop.app.fs, "") != before) {
    // A foundCount of 0 is what makes the next runPass read the list again.
    loop.app.zipList.foundCount = 0;
    loop.passCounter = 0;
  }
}

void exitWithoutProcessing(Loop& loop) {
  // With foundCount at 0 and startFlag left false, showOutcome prints the "Files NOT processed"
  // line, because outcomeLine needs found > 0 for any other text.
  loop.app.zipList.foundCount = 0;
  loop.done = true;
}

void nextSettingsPage(Loop& loop) {
  // Any page other than 1 goes back to 1, so repeated presses alternate between 1 and 2.
  loop.app.SettingsPage = loop.app.SettingsPage == 1 ? 2 : 1;
  SETTINGSPANEL(loop.app);
}

// The command keys.
struct Command {
  char key;
  void (*run)(Loop&);
};
// Holds the same keys as kCommands; readCommandKey accepts only these characters.
constexpr std::string_view kCommandKeys = "12345678 ";
constexpr std::array<Command, 9> kCommands = {{
    {'1', startBatch},
    {'2', selectFiles},
    {'3', changeWorkDir},
    {'4', configure},
    {'5', listZips},
    {'6', utilities},
    {'7', shell},
    {'8', exitWithoutProcessing},
    {' ', nextSettingsPage},
}};

char readCommandKey(Console& console) {
  for (;;) {
    const std::string key = console.readKey();
    // Key strings longer than one character are ignored along with unlisted keys, and the wait
    // goes on.
    if (key.size() == 1 && kCommandKeys.find(key[0]) != std::string_view::npos) return key[0];
  }
}

void runPass(Loop& loop) {
  App& app = loop.app;
  Console& console = app.console;
  ZipList& list = app.zipList;

  ++loop.passCounter;
  loop.workDir = GETDIR(app.fs, "");
  MAINSCREEN(app, loop.workDir);
  // Runs only while foundCount is 0 or less (the first pass, or after the shell changed
  // directory), reading the current directory again on each try.
  while (list.foundCount <= 0) {
    loop.workDir = GETDIR(app.fs, "");
    READZIPLIST(app, loop.workDir, list);
    // The list is indexed from 1, so the sort covers slots 1 to foundCount.
    SORTZIPLIST(app, 1, list.foundCount);
  }
  // Pass 1 is the first since start-up or since a directory change.
  if (loop.passCounter == 1) {
    list.selectedCount = list.foundCount;
    list.selectionCount = 0;
  }

  console.moveCursor(console.cursor().row, console.cursor().column, false);
  showCounts(console, list.foundCount, list.selectedCount);
  clearStatus(console);
  showStatus(console, "Awaiting Command");

  placeCommandCursor(console);
  // Keys typed while the screen was being drawn are discarded, so they cannot be taken as a
  // command.
  KEYFLUSH(console);
  const char key = readCommandKey(console);
  console.printLine(std::string(1, key));

  loop.workDir = GETDIR(app.fs, "");
  // The keys in the table are distinct, so each accepted key runs exactly one command.
  for (const Command& command : kCommands) {
    if (command.key == key) command.run(loop);
  }
}

}  // namespace

bool runMainLoop(App& app, const ProcessingProcedures& procedures) {
  Loop loop{app, procedures, {}};
  while (!loop.done) runPass(loop);
  return loop.startFlag;
}

void shellToDos(App& app) {
  Console& console = app.console;
  WIPESCREEN(console, 15);
  console.setColours(LightBlue, Black);
  console.clearScreen();
  DRAWBOX(console, 2, 1, 4, 48, LightBlue, Blue);
  PRINTAT(console, 3, 10, White, Blue, "Type 'EXIT' to return to QEL");
  console.moveCursor(4, 1);
  const std::string workDir = GETDIR(app.fs, "");
  app.shell.runInteractive("");
  // Only the drive captured before the shell is restored; the directory on that drive stays
  // wherever the shell left it, which the check below examines.
  SETDRIVE(app.fs, workDir);
  // The shell may have left QEL somewhere DOS cannot keep as its current
  // directory: say so and go back to where it was.
  const std::string leftIn = GETDIR(app.fs, "");
  if (tooLongForCurrent(leftIn)) {
    WIPESCREEN(console, 15);
    console.setColours(LightGrey, Black);
    console.clearScreen();
    console.moveCursor(1, 1);
    showDirectoryCaution(console, leftIn, dos::kPathTooLong, "Work directory remains " + workDir);
    int errorCode = 0;
    CHANGEDIR(app.fs, workDir, errorCode);
  }
}

}  // namespace qel
