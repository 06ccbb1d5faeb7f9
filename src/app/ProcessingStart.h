// The road of one batch after command "1": the processing run, the virus
// scan when it is wanted, and the outcome on the status line before the end.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "processing/identity/BoardIdentity.h"
#include "processing/engine/ProcessFiles.h"
#include "processing/steps/RunLog.h"
#include "state/App.h"

namespace qel {

// The procedures a batch runs. Without processFiles command "1" does nothing.
struct ProcessingProcedures {
  // PROCESSFILES: processes the named archives of the current directory and
  // says how many had a step that failed and whether the run was stopped.
  std::function<ProcessResult(App&, std::span<const std::string> names, RunLog& log)> processFiles;
  // VIRUSSCAN: unpacks and scans the named archives below the work
  // directory and returns how many were found infected.
  std::function<int(App&, const std::string& workDir, std::span<const std::string> names, RunLog& log)> virusScan;
  // Before the first stamp: what the board's identity lacks (see
  // BoardIdentity.h), each said on a caution screen before the run goes on.
  std::function<std::vector<IdentityNotice>(App&, RunLog& log)> identity;
};

// What the outcome line says.
struct RunOutcome {
  int failedFiles = 0;    // archives with a step that failed
  int infectedFiles = 0;  // archives the scan found infected
};

// The run on the main screen's status panel and the scan on its scrolling
// log, both logged to QEL.LOG.
ProcessingProcedures fullScreenProcedures();

// Runs the batch on the list (the selection, when there is one, replacing
// its first names), then the scan unless it was stopped or is switched off.
// A stopped run sets AbortFlag to "Y".
// The run is logged in QEL.LOG in the program directory. Returns how many
// archives failed and how many are infected.
RunOutcome startProcessing(App& app, const ProcessingProcedures& procedures);

// The outcome on the status line, the wait for a key and the final clear.
// Infected archives are named before failed ones: they matter most.
void showOutcome(App& app, const RunOutcome& outcome = {});

}  // namespace qel
