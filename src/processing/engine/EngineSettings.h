// The settings as the engine takes them. QEL.CFG keeps every answer as the
// dialogue's text ("Yes", "No", a file name) and the screens show them so;
// PROCESSFILES and VIRUSSCAN take them parsed, read here once per run.
#pragma once

#include <string>

#include "processing/engine/ProcessFiles.h"
#include "processing/engine/VirusScan.h"
#include "state/App.h"

namespace qel {

// Command 1's steps: the ad file as start-up found it, the comment file in
// the program directory. Only an exact "Yes" switches a step on.
ProcessOptions processOptions(const App& app);

// SCAN's options: /A and /NOMEM on "Yes", the report on an exact "No" to
// "no report". Where the scan works is the caller's to add.
ScanPlan scanPlan(const Settings& settings);

// Command 1's scan, after the stamps: the scratch directory ScratchName
// below the work directory, and the mark of each archive found infected
// withdrawn.
ScanPlan fullScreenScanPlan(const App& app, const std::string& workDir);

}  // namespace qel
