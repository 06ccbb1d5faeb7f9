// qel --batch on the host: the screenless console, the host shell made
// patient with a busy archive, the stop signals, QEL.CFG, the archives of
// the paths, the private scratch directory, and the run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "batch/program/BatchOptions.h"
#include "toolkit/dos/DosFs.h"

namespace qel {

struct BatchEnd {
  int status = kBatchAccepted;
  int signal = 0;  // the signal that stopped the run; the caller ends by it
};

// configPath is QEL.CFG's DOS path (empty when there is no program
// directory); paths as anchoredPaths() left them.
BatchEnd runBatchProgram(DosFs& fs, const std::string& configPath, const BatchOptions& options,
                         const std::vector<std::string>& paths, std::ostream& out, std::ostream& err);

}  // namespace qel
