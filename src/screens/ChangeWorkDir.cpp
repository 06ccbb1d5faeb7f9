// The change of work directory dialogue.
#include "screens/ChangeWorkDir.h"

#include <string>

#include "toolkit/DosFs.h"
#include "toolkit/Primitives.h"

namespace qel {

namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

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
  Settings loud;
  loud.sound = "Yes";
  ALERTSOUND(console, loud);
}

// The caution block, from two rows below the entry.
void showNotFound(Console& console, const std::string& entry) {
  alertAlways(console);
  console.printLine();
  console.printLine();
  DIVIDER(console);
  console.setColours(LightRed + 16, Black);
  console.print("  * Caution: ");
  console.setColours(White, Black);
  console.printLine("Unable to locate the specified directory!");
  console.print("             => ");
  console.setColours(LightGrey, Black);
  console.printLine(entry);
  console.printLine();
  console.setColours(Yellow, Black);
  console.printLine("             Path remains unchanged.");
  DIVIDER(console);
  console.printLine();
  console.setColours(LightRed + 16, Black);
  console.print(std::string(27, ' ') + "\xAF ");
  console.setColours(White, Black);
  console.print(" Press Any Key ");
  console.setColours(LightRed + 16, Black);
  console.print(" \xAE");
  console.moveCursor(console.cursor().row, console.cursor().column, false);
  while (console.readKey().empty()) {
  }
}

// The entry as the dialogue tests it: blanks trimmed, upper case, one final
// backslash removed when longer than three characters ("C:\" keeps it). A
// host path that a drive holds becomes its DOS form; one that none holds is
// kept in its own case, since host names are case-sensitive.
std::string normalisedDirectoryEntry(const DosFs& fs, const std::string& typed) {
  std::string entry = trimmed(typed);
  if (!entry.empty() && entry.front() == '/') {
    const std::string dosForm = fs.dosFormOf(entry);
    if (dosForm == entry) return entry;  // no drive holds it
    entry = dosForm;
  }
  entry = upperCase(entry);
  if (entry.size() > 3 && entry.back() == '\\') entry.pop_back();
  return entry;
}

}  // namespace

void CHANGEWORKDIR(App& app) {
  Console& console = app.console;
  const std::string drive = GETDRIVE(app.fs);
  drawDialogue(console, GETDIR(app.fs, drive));

  console.setColours(LightRed, Black);
  console.moveCursor(10, 6, true);
  const std::string entry = normalisedDirectoryEntry(app.fs, console.readLine(true));
  if (entry.empty()) return;

  if (!DIREXISTS(app.fs, entry)) {
    showNotFound(console, entry);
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
