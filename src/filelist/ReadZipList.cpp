// Reading the ZIP list, and the main screen's answer to a directory that has
// no ZIP file.
#include "filelist/ReadZipList.h"

#include <string>

#include "screens/ChangeWorkDir.h"
#include "screens/MainScreen.h"
#include "toolkit/dos/DirSearch.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"

namespace qel {

namespace {

constexpr int kStatusRow = 22;
constexpr int kStatusColumn = 11;

void hideCursor(Console& console) { console.moveCursor(console.cursor().row, console.cursor().column, false); }

// The acknowledgement prompt beside the status text, until a key.
void waitOnStatusLine(Console& console) {
  PRINTAT(console, kStatusRow, 55, White, Blue, "\xAF" + std::string(19, ' ') + "\xAE");
  int centre = 66;
  MARQUEE(console, kStatusRow, centre, LightRed, Blue, "Press Any Key...");
}

void showReading(Console& console) {
  hideCursor(console);
  PRINTAT(console, kStatusRow, kStatusColumn, Yellow, Blue, " Reading & Sorting directory.....");
}

void reportNoZipFiles(Console& console) {
  hideCursor(console);
  PRINTAT(console, 8, 72, LightRed, Blue, "0");
  PRINTAT(console, 9, 72, LightRed, Blue, "0");
  ALERTSOUND(console, "Yes");  // this signal sounds whatever the sound setting says
  PRINTAT(console, kStatusRow, kStatusColumn, LightRed, Blue, " No ZIP files in current directory! ");
  waitOnStatusLine(console);
}

// The list has no room for the rest of a larger directory: say so before the
// operator works on a part of it.
void reportListFull(App& app) {
  Console& console = app.console;
  ALERTSOUND(console, app.settings.sound);
  PRINTAT(console, kStatusRow, kStatusColumn, LightRed, Blue, std::string(69, ' '));
  PRINTAT(console, kStatusRow, kStatusColumn, Yellow, Blue, " Only the first 255 ZIP files were taken! ");
  waitOnStatusLine(console);
  PRINTAT(console, kStatusRow, kStatusColumn, LightRed, Blue, std::string(69, ' '));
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
