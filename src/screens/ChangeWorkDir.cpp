// The change of work directory dialogue.
#include "screens/ChangeWorkDir.h"

#include <string>

#include "toolkit/screen/AnyKeyPrompt.h"
#include "toolkit/dos/DosErrors.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/dos/routines/TypedDirectory.h"

namespace qel {

namespace {

void drawDialogue(Console& console, const std::string& currentDir) {
  console.setColours(LightGrey, Black);
  console.clearScreen();
  PRINTAT(console, 1, 1, White, Black, "  Changing Current Work Directory:");
  DRAWBOX(console, 3, 2, 5, 79, LightBlue, Blue);
  PRINTAT(console, 4, 4, White, Blue, "Current Directory = ");
  PRINTAT(console, 4, 24, Yellow, Blue, currentDir);
  PRINTAT(console, 8, 1, LightGrey, Black, "  [<CR> to keep Current Directory]");
  PRINTAT(console, 9, 1, White, Black, "  Enter FULL pathname of new directory (example d:\\files\\zip)");
  PRINTAT(console, 10, 1, White, Black, "  => ");
}

// Sounds the alert whatever the sound setting says.
void alertAlways(Console& console) {
  ALERTSOUND(console, "Yes");  // this signal sounds whatever the sound setting says
}

// What the caution line says of a directory that cannot be made current:
// DOS only ever said "not found"; a directory that is there but cannot be
// entered or named in DOS gets its real reason.
std::string cautionText(int status) {
  switch (status) {
    case dos::kPathTooLong: return "Directory " + dos::dosErrorText(status);
    case dos::kAccessDenied: return "Access denied to the specified directory!";
    default: return "Unable to locate the specified directory!";
  }
}

}  // namespace

void showDirectoryCaution(Console& console, const std::string& entry, int status, const std::string& closing) {
  alertAlways(console);
  console.printLine();
  console.printLine();
  DIVIDER(console);
  console.setColours(LightRed + 16, Black);
  console.print("  * Caution: ");
  console.setColours(White, Black);
  console.printLine(cautionText(status));
  console.print("             => ");
  console.setColours(LightGrey, Black);
  console.printLine(entry);
  console.printLine();
  console.setColours(Yellow, Black);
  console.printLine("             " + closing);
  DIVIDER(console);
  console.printLine();
  anyKeyPrompt(console, {.indent = 27, .gap = 1, .hideCursor = true});
}

void CHANGEWORKDIR(App& app) {
  Console& console = app.console;
  const std::string drive = GETDRIVE(app.fs);
  drawDialogue(console, GETDIR(app.fs, drive));

  console.setColours(LightRed, Black);
  console.moveCursor(10, 6, true);
  const std::string entry = typedDirectory(app.fs, console.readLine(true));
  if (entry.empty()) return;

  if (const int status = directoryStatus(app.fs, entry); status != 0) {
    showDirectoryCaution(console, entry, status);
    return;
  }
  // Only a drive letter with its colon selects a drive: the first letter of
  // a relative entry ("DATA") is no drive, and taking it for one would land
  // on another drive's directory instead of the one just tested.
  const bool namesDrive = entry.size() >= 2 && entry[1] == ':';
  if (namesDrive && entry.front() != drive.front()) SETDRIVE(app.fs, entry.substr(0, 1));
  int errorCode = 0;
  CHANGEDIR(app.fs, entry, errorCode);  // DIREXISTS has just shown it can succeed
  app.zipList.foundCount = 0;
}

}  // namespace qel
