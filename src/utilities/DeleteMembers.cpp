// The member deletion screen.
#include "utilities/DeleteMembers.h"

#include <algorithm>
#include <optional>

#include "processing/steps/ProgramStep.h"
#include "processing/steps/RunLog.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/shell/CommandLine.h"
#include "utilities/UtilitiesFrame.h"

namespace qel {
namespace {

constexpr std::string_view kFailed = "FAILED";
// The "* Deleting" line is row 16; a member that PKZIP refused is marked on
// the row below, under the start of its name, so that the mark never covers
// any of a long name.
constexpr int kLineRow = 16, kNameColumn = 15;
// Blanked before each member: the rest of the box's inside.
constexpr std::size_t kLineRoom = 79 - 6 + 1;

// A member name as the line shows it: control bytes as '?'.
std::string shownName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  return shown;
}

// Prints from the cursor, but no further than column 80: a long line ends
// there instead of running onto the next row.
void printInRow(Console& console, std::string_view text) {
  const int room = kColumns + 1 - console.cursor().column;
  console.print(text.substr(0, static_cast<std::size_t>(std::max(room, 0))));
}

bool confirmed(Console& console) {
  console.setColours(White, Blue);
  KEYFLUSH(console);
  console.moveCursor(14, 6, true);
  console.print("Confirm [Y/n]:" + std::string(9, ' '));
  console.moveCursor(14, 21);
  console.setColours(LightRed, Blue);
  std::string answer;
  GETYESNO(console, answer);
  console.printLine(answer);
  return answer == "Yes";
}

}  // namespace

std::string deletionCommand(std::string_view archivePath, std::string_view memberName) {
  return "PKZIP -d " + commandWord(archivePath) + " " + commandWord(memberName) + " > NUL";
}

void DELETEMEMBERS(App& app, std::string_view archiveName, std::string_view archivePath,
                   const std::vector<std::string>& taggedNames) {
  Console& console = app.console;
  const std::string workDirectory = GETDIR(app.fs, "");
  drawUtilitiesFrame(console, workDirectory);
  PRINTAT(console, 9, 6, LightRed, Blue, "Deleting internal files");
  PRINTAT(console, 10, 6, White, Blue, std::string(23, '\xC4'));
  console.setColours(LightRed, Blue);
  console.moveCursor(12, 5);
  console.print(" " + std::to_string(taggedNames.size()));
  console.setColours(White, Blue);
  console.print(" file(s) tagged for deletion from ");
  console.setColours(Yellow, Blue);
  console.printLine(archiveName);

  if (!confirmed(console)) return;

  std::size_t failures = 0;
  // Only failures are logged, in one block for this deletion; it is started
  // at the first one, so that a deletion that went well leaves nothing.
  std::optional<RunLog> failureLog;
  for (const std::string& name : taggedNames) {
    // The whole rest of the line and the mark below, so that nothing of the
    // member before stays; a line that ran to column 80 covered the box's
    // edge there, which is drawn again.
    PRINTAT(console, kLineRow, 6, White, Blue, std::string(kLineRoom, ' '));
    PRINTAT(console, kLineRow, kColumns, LightBlue, Blue, "\xDB");
    PRINTAT(console, kLineRow + 1, kNameColumn, LightBlue, Blue, std::string(kFailed.size(), ' '));
    console.moveCursor(kLineRow, 4);
    console.setColours(White + 16, Blue);
    printInRow(console, "* Deleting ");
    console.setColours(LightRed, Blue);
    printInRow(console, shownName(name));
    console.setColours(White, Blue);
    printInRow(console, " from ");
    console.setColours(Yellow, Blue);
    printInRow(console, archiveName);
    const std::string command = deletionCommand(archivePath, name);
    RunLog unlogged;
    const StepResult run = runProgramStep(app.shell, unlogged, command);
    if (!run.succeeded()) {
      ++failures;
      PRINTAT(console, kLineRow + 1, kNameColumn, LightRed, Blue, kFailed);
      if (!failureLog) {
        failureLog.emplace(app.fs, app.programDirectory() + "QEL.LOG", localTimeStamp(), workDirectory,
                           "member deletion");
      }
      failureLog->command(command, run.status, run.output);
    }
    console.printLine();
  }

  console.moveCursor(console.cursor().row, console.cursor().column, false);
  PRINTAT(console, 18, 6, White, Blue, "Done!");
  if (failures > 0) {
    PRINTAT(console, 20, 6, Yellow, Blue,
            std::to_string(failures) + " of " + std::to_string(taggedNames.size()) +
                " could not be deleted; PKZIP's reasons are in QEL.LOG");
  }
  console.pause(1);
}

}  // namespace qel
