// The virus scan: unpack, walk bottom-up, scan, empty, remove.
#include "processing/engine/VirusScan.h"

#include "processing/engine/CommandLines.h"
#include "processing/steps/ProgramStep.h"
#include "processing/steps/VirusReport.h"
#include "toolkit/dos/routines/DirSearch.h"
#include "toolkit/dos/routines/FileRemoval.h"
#include "toolkit/dos/routines/TextRoutines.h"
#include "toolkit/shell/Shell.h"

namespace qel {
namespace {

// SCAN's exit status when it found something.
constexpr int kScanFound = 1;

// One archive's turn.
struct ScanTurn {
  const DosFs& fs;
  Shell& shell;
  ScanObserver& observer;
  RunLog& log;
  const ScanPlan& plan;
  bool infected = false;
  bool unpacked = false;   // PKUNZIP unpacked the whole archive: its folders may be scanned
  std::string notScanned;  // the first reason, when any
  bool stopped = false;    // the observer's stop cut the walk short

  void notScannedBecause(const std::string& reason) {
    if (notScanned.empty()) notScanned = reason;
  }
  // VIRUS.RPT in the plan's directory, else in the current one (formed
  // anew for each call, as the current directory is read afresh).
  std::string reportPath() const {
    const std::string directory =
        plan.reportDirectory.empty() ? GETDIR(fs, GETDRIVE(fs)) : plan.reportDirectory;
    return joinDosPath(directory, "\\VIRUS.RPT");
  }
  void report(const std::string& text) const {
    if (plan.report) appendToReport(fs, reportPath(), text);
  }
  // Only the scratch directory and what lies below it may be emptied.
  bool insideScratch(const std::string& directory) const {
    return directory == plan.scratchPath || directory.rfind(plan.scratchPath + "\\", 0) == 0;
  }
};

// One SCAN call over one folder of the scratch directory.
void runScan(ScanTurn& turn, const std::string& directory) {
  const StepResult scan =
      runProgramStep(turn.shell, turn.log, scanCommand(turn.plan, directory, turn.reportPath()),
                     [&turn](std::string_view text) { turn.observer.programOutput(text); });
  turn.observer.programEnded();
  if (scan.status == kScanFound) {
    turn.infected = true;
  } else if (!scan.succeeded()) {
    turn.notScannedBecause(scan.reason());
  }
}

void scanDirectory(ScanTurn& turn, const std::string& directory) {
  if (!turn.insideScratch(directory)) return;
  if (!turn.unpacked) {
    // What a failed unpack left is removed unscanned: a folder that lacks
    // files must never read as clean.
  } else if (turn.observer.stopRequested()) {
    // No further SCAN; the folder is still emptied and removed below.
    turn.notScannedBecause("scan stopped " + turn.observer.stopCause());
    turn.stopped = true;
  } else {
    runScan(turn, directory);
  }
  int error = 0;
  DELETEFILES(turn.fs, directory + "\\*.*", error);
  REMOVEDIR(turn.fs, directory, error);
}

// The parent part of a search text, ending in "\".
std::string parentOf(const std::string& searchText) {
  std::string parent = searchText.find('\\') == std::string::npos ? "\\" + searchText : searchText;
  while (!parent.empty() && parent.back() != '\\') parent.pop_back();
  return parent;
}

// Walks the directories the search text's entries name, children first;
// each level keeps its own search record.
void SCANTREE(ScanTurn& turn, const std::string& searchText) {
  SearchRecord record;
  std::string lastFound;
  std::string lastScanned;
  int result = 0;
  FINDFIRST(turn.fs, searchText, record, result);
  while (result == 0) {
    FileEntry entry;
    READENTRY(record, entry);
    if (entry.name.empty() || entry.name.front() != '.') {
      if ((entry.attributes & kAttrDirectory) != 0) {
        std::string child = parentOf(searchText) + entry.name;
        int length = 0;
        STRIPCHR(child, " ", length);
        child.resize(static_cast<std::size_t>(length));
        lastFound = child;
        SCANTREE(turn, child + "\\*.*");
      }
      if (!lastFound.empty() && lastFound != lastScanned) {
        scanDirectory(turn, lastFound);
        lastScanned = lastFound;
      }
    }
    FINDNEXT(record, result);
  }
}

bool entryExists(const DosFs& fs, const std::string& path) {
  SearchRecord record;
  int result = 0;
  FINDFIRST(fs, path, record, result);
  return result == 0;
}

// One archive: unpack unless the scratch directory is in the way, walk,
// and say what became of it.
void scanArchive(ScanTurn& turn, const std::string& name) {
  turn.report("Archive: " + joinDosPath(GETDIR(turn.fs, GETDRIVE(turn.fs)), "\\" + trimmedName(name)) + "\n");
  if (entryExists(turn.fs, turn.plan.scratchPath)) {
    turn.notScannedBecause("QEL-DIR already exists");
    turn.report("NOT SCANNED: " + turn.notScanned + "\n\n");
    return;
  }
  const StepResult unpack = runProgramStep(turn.shell, turn.log, unpackCommand(name, turn.plan.scratchPath));
  turn.unpacked = unpack.succeeded();
  if (!turn.unpacked) {
    turn.notScannedBecause(unpack.reason());
    turn.report("NOT SCANNED: " + turn.notScanned + "\n\n");
  }
  SCANTREE(turn, turn.plan.scratchPath);
  if (entryExists(turn.fs, turn.plan.scratchPath)) turn.notScannedBecause("QEL-DIR could not be removed");
}

// The archive was stamped before the scan: its mark must not vouch for it.
void withdrawMark(Shell& shell, RunLog& log, ScanFinding& finding) {
  const StepResult withdrawn = runProgramStep(shell, log, withdrawMarkCommand(finding.name));
  finding.mark = withdrawn.succeeded() ? ScanFinding::Mark::Withdrawn : ScanFinding::Mark::NotWithdrawn;
  if (!withdrawn.succeeded()) finding.reason = withdrawn.reason();
}

}  // namespace

ScanResult VIRUSSCAN(const DosFs& fs, Shell& shell, std::span<const std::string> names, const ScanPlan& plan,
                     ScanObserver& observer, RunLog& log) {
  ScanResult result;
  std::vector<ScanFinding>& findings = result.findings;
  const std::size_t count = names.size();
  observer.scanStarting(count);
  log.line("Virus scan of " + std::to_string(count) + " files");
  std::size_t scanned = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (observer.stopRequested()) break;
    observer.archiveStarting(i, names[i]);
    ScanTurn turn{fs, shell, observer, log, plan, false, false, {}, false};
    scanArchive(turn, names[i]);
    const std::string name = trimmedName(names[i]);
    if (turn.infected) findings.push_back({ScanFinding::Kind::Infected, name, {}, ScanFinding::Mark::NotAsked});
    if (!turn.notScanned.empty())
      findings.push_back({ScanFinding::Kind::NotScanned, name, turn.notScanned, ScanFinding::Mark::NotAsked});
    scanned = i + 1;
    if (turn.stopped) result.stopped = true;
  }
  if (plan.withdrawMarks) {
    for (ScanFinding& finding : findings) {
      if (finding.kind == ScanFinding::Kind::Infected) withdrawMark(shell, log, finding);
    }
  }
  for (const ScanFinding& finding : findings) log.line(finding.text());
  if (scanned < count) {
    result.stopped = true;
    log.line("Virus scan stopped " + observer.stopCause() + " after " + std::to_string(scanned) + " of " +
             std::to_string(count) + " files");
  } else {
    log.line("Virus scan completed");
  }
  observer.scanEnded(findings);
  return result;
}

}  // namespace qel
