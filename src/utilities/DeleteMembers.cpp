// The member deletion screen.
#include "utilities/DeleteMembers.h"

#include <optional>

#include "processing/ProgramStep.h"
#include "processing/RunLog.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/shell/CommandLine.h"
#include "utilities/UtilitiesFrame.h"

namespace qel {
namespace {

constexpr std::string_view kFailed = " FAILED";
// The "* Deleting" line runs from column 4 to the box's inside edge.
constexpr std::size_t kLineRoom = 79 - 4 + 1;

// A member name as the line shows it: control bytes as '?', and cut with
// "..." where it would run past the box with the archive's name and room
// for FAILED after it.
std::string shownName(std::string_view name, std::size_t archiveNameLength) {
  std::string shown(name);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  const std::size_t fixed = std::string_view("* Deleting ").size() + std::string_view(" from ").size() +
                            archiveNameLength + kFailed.size();
  const std::size_t room = kLineRoom > fixed + 3 ? kLineRoom - fixed : 3;
  if (shown.size() > room) shown = shown.substr(0, room - 3) + "...";
  return shown;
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
    // The whole rest of the line, so that no end of a longer name stays.
    PRINTAT(console, 16, 6, White, Blue, std::string(kLineRoom - 2, ' '));
    console.moveCursor(16, 4);
    console.setColours(White + 16, Blue);
    console.print("* Deleting ");
    console.setColours(LightRed, Blue);
    console.print(shownName(name, archiveName.size()));
    console.setColours(White, Blue);
    console.print(" from ");
    console.setColours(Yellow, Blue);
    console.print(archiveName);
    const std::string command = deletionCommand(archivePath, name);
    RunLog unlogged;
    const StepResult run = runProgramStep(app.shell, unlogged, command);
    if (!run.succeeded()) {
      ++failures;
      console.setColours(LightRed, Blue);
      console.print(kFailed);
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
