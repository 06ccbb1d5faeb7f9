// Processing start, virus scan announcement and the outcome of the run.
#include "app/ProcessingStart.h"

#include <algorithm>

#include "processing/engine/EngineSettings.h"
#include "processing/identity/IdentityCaution.h"
#include "processing/engine/ProcessFiles.h"
#include "processing/panels/ScanLog.h"
#include "processing/panels/StatusPanel.h"
#include "processing/engine/VirusScan.h"
#include "screens/MainRegions.h"
#include "screens/MainScreen.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/screen/Screen.h"

namespace qel {
namespace {

void hideCursor(Console& console) { console.moveCursor(console.cursor().row, console.cursor().column, false); }

// The list's names 1 to foundCount, as the engine takes them.
std::span<const std::string> foundNames(const ZipList& list) {
  // Slot 0 is skipped because the list is indexed from 1, and a negative foundCount is clamped to
  // 0, giving an empty span; for example, foundCount 3 gives names[1..3].
  return std::span<const std::string>(list.names).subspan(1, static_cast<std::size_t>(std::max(list.foundCount, 0)));
}

}  // namespace

namespace {

// A count as the outcome line says it: " 12 ".
std::string formatCount(int count) { return " " + std::to_string(count) + " "; }

// What a run that was not stopped says: infected archives are named before
// failed ones, as they matter most.
std::string outcomeLine(int found, const RunOutcome& outcome) {
  // Infection is tested first, so 2 infected and 3 failed of 10 reports only " Task Completed - 2
  // of 10 INFECTED!".
  if (found > 0 && outcome.infectedFiles > 0)
    return " Task Completed -" + formatCount(outcome.infectedFiles) + "of" + formatCount(found) + "INFECTED!";
  if (found > 0 && outcome.failedFiles > 0)
    return " Task Completed -" + formatCount(outcome.failedFiles) + "of" + formatCount(found) + "files FAILED!";
  if (found > 0) return " Task Completed -" + formatCount(found) + "files processed!";
  // This line is reached when found is 0 or less, whatever the outcome counts say.
  return " Exiting program - Files NOT processed!";
}

}  // namespace

ProcessingProcedures fullScreenProcedures() {
  ProcessingProcedures procedures;
  procedures.processFiles = [](App& app, std::span<const std::string> names, RunLog& log) {
    // The status panel lives only for the duration of this one call.
    StatusPanel panel(app);
    return PROCESSFILES(app.shell, names, processOptions(app), panel, log);
  };
  procedures.virusScan = [](App& app, const std::string& workDir, std::span<const std::string> names, RunLog& log) {
    ScanLog screen(app);
    const ScanResult scan = VIRUSSCAN(app.fs, app.shell, names, fullScreenScanPlan(app, workDir), screen, log);
    int infected = 0;
    // Only findings of kind Infected are counted; any other kind of finding adds nothing.
    for (const ScanFinding& finding : scan.findings)
      infected += finding.kind == ScanFinding::Kind::Infected ? 1 : 0;
    return infected;
  };
  // Here the identity procedure is a plain function rather than a lambda.
  procedures.identity = prepareIdentity;
  return procedures;
}

RunOutcome startProcessing(App& app, const ProcessingProcedures& procedures) {
  Console& console = app.console;
  ZipList& list = app.zipList;
  // Saved before the selection can shrink foundCount, so the counts drawn again afterwards still
  // show the directory's total.
  const int savedFoundCount = list.foundCount;
  if (list.selectionCount > 0) {
    // The selected names overwrite the front of names and foundCount shrinks to match, so the
    // engine and the outcome line see only the selection; with 3 selected out of 20, names[1..3]
    // become the selection and foundCount becomes 3.
    for (int i = 1; i <= list.selectionCount; ++i) list.names[i] = list.selection[i];
    list.foundCount = list.selectionCount;
  }
  RunLog log(app.fs, app.programDirectory() + "QEL.LOG", localTimeStamp(), GETDIR(app.fs, ""));
  std::vector<IdentityNotice> notices;
  // Identity is checked only when there is something to process.
  if (procedures.identity && list.foundCount > 0) notices = procedures.identity(app, log);
  if (!log.healthy()) notices.push_back(logNotice(app));
  if (!notices.empty()) {
    // The run goes on after a key: the main screen as the run found it.
    showIdentityCaution(app, notices);
    const std::string workDir = GETDIR(app.fs, "");
    // The caution screen replaces the main screen, so the main screen is drawn again before the
    // run.
    MAINSCREEN(app, workDir);
    hideCursor(console);
    showCounts(console, savedFoundCount, list.selectedCount);
  }
  RunOutcome outcome;
  const ProcessResult run = procedures.processFiles(app, foundNames(list), log);
  outcome.failedFiles = run.failed;
  // AbortFlag both skips the scan below and makes showOutcome report the abort instead of the
  // counts.
  if (run.stopped) app.AbortFlag = "Y";

  // The scan runs only when the run was not stopped, the settings say yes, and a scan procedure is
  // supplied.
  if (app.AbortFlag != "Y" && isYes(app.settings.useScan) && procedures.virusScan) {
    hideCursor(console);
    clearStatus(console);
    ALERTSOUND(console, app.settings.sound);
    showStatus(console, "Proceeding with virus SCAN.......");
    console.pause(3);
    const std::string workDir = GETDIR(app.fs, "");
    outcome.infectedFiles = procedures.virusScan(app, workDir, foundNames(list), log);
    MAINSCREEN(app, workDir);
    hideCursor(console);
    showCounts(console, savedFoundCount, list.selectedCount);
    clearStatus(console);
  }
  return outcome;
}

void showOutcome(App& app, const RunOutcome& outcome) {
  Console& console = app.console;
  KEYFLUSH(console);
  clearStatus(console);
  if (app.AbortFlag != "Y") {
    // foundCount here is the selection count when startProcessing applied a selection.
    showOutcomeLineAfterSignal(console, app.settings.sound, outcomeLine(app.zipList.foundCount, outcome));
  } else {
    console.beep();
    console.beep();
    showOutcomeLine(console, " User aborted - Files NOT processed!");
  }
  waitOnStatusLine(console);
  WIPESCREEN(console, 15);
  console.setColours(LightGrey, Black);
  console.clearScreen();
}

}  // namespace qel
