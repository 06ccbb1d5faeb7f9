// The unattended run over its archives: those of one directory (up to the
// 255 of a ZIP list at a time) are one run of the engine, exactly as
// command 1 runs them there (PROCESSFILES, then the unpack and SCAN walk),
// with one block in QEL.LOG. Each archive is then reported on standard
// output, its errors on standard error.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/BatchArchives.h"
#include "state/App.h"

namespace qel {

struct BatchRunSetup {
  bool json = false;
  bool scan = false;                        // the virus scan follows the processing
  std::string scratchPath;                  // DOS path the scan unpacks into (must not exist)
  std::function<bool()> stopRequested;      // asked between programs
  std::function<std::string()> stopCause;   // "by SIGTERM"
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
};

// Processes, scans and reports every archive (app.settings loaded, the
// setting files checked). Returns the exit status: 1 when an archive is
// infected, else 2 when anything failed or was not done, else 0.
int runBatch(App& app, const std::vector<BatchArchive>& archives, const BatchRunSetup& setup);

}  // namespace qel
