// Reading the ZIP list, and the main screen's answer to a directory that has
// no ZIP file.
#include "filelist/ReadZipList.h"

#include <string>

#include "screens/ChangeWorkDir.h"
#include "screens/MainRegions.h"
#include "screens/MainScreen.h"
#include "toolkit/dos/routines/DirSearch.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"

namespace qel {

namespace {

void hideCursor(Console& console) { console.moveCursor(console.cursor().row, console.cursor().column, false); }

void showReading(Console& console) {
  hideCursor(console);
  showStatus(console, " Reading & Sorting directory.....");
}

void reportNoZipFiles(Console& console) {
  hideCursor(console);
  showZeroCounts(console);
  ALERTSOUND(console, "Yes");  // this signal sounds whatever the sound setting says
  showStatus(console, " No ZIP files in current directory! ", LightRed);
  waitOnStatusLine(console);
}

// The list has no room for the rest of a larger directory: say so before the
// operator works on a part of it.
void reportListFull(App& app) {
  Console& console = app.console;
  ALERTSOUND(console, app.settings.sound);
  clearStatus(console);
  showStatus(console, " Only the first 255 ZIP files were taken! ");
  waitOnStatusLine(console);
  clearStatus(console);
  showReading(console);
}

}  // namespace

void READZIPLIST(App& app, const std::string& workDir, ZipList& list) {
  const std::string pattern = workDir + (!workDir.empty() && workDir.back() == '\\' ? "*.ZIP" : "\\*.ZIP");
  SearchRecord search;
  int result = 1;  // no directory text (a drive not ready) finds nothing
  if (!workDir.empty()) FINDFIRST(app.fs, pattern, search, result);

  if (result != 0) {
    reportNoZipFiles(app.console);
    app.console.setColours(LightGrey, Black);
    CHANGEWORKDIR(app);
    MAINSCREEN(app, GETDIR(app.fs, GETDRIVE(app.fs)));
    return;
  }

  list.foundCount = 0;
  showReading(app.console);
  bool full = false;
  while (result == 0) {
    if (list.foundCount == ZipList::kCapacity) {
      full = true;  // a further name has no slot
      break;
    }
    ++list.foundCount;
    FileEntry entry;
    READENTRY(search, entry);
    list.names[static_cast<std::size_t>(list.foundCount)] = entry.name;
    FINDNEXT(search, result);
  }
  if (full) reportListFull(app);
}

}  // namespace qel
