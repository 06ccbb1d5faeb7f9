// The unattended run over its archives: those of one directory (up to the
// 255 of a ZIP list at a time) make one block in QEL.LOG. Unlike command 1
// it scans before it stamps: each archive is unpacked into the private
// scratch directory and scanned first, and only when found clean does it go
// through command 1's steps (PROCESSFILES). An archive found infected, or
// not unpacked or scanned, is left exactly as it was, or moved into the
// quarantine directory. The archives take their turns on lanes side by
// side, each lane with a shell and a scratch folder of its own; QEL.LOG,
// VIRUS.RPT and the reports still come in the archives' order. Each
// archive is reported on standard output, its errors on standard error.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/archives/BatchArchives.h"
#include "processing/steps/RunLog.h"
#include "state/App.h"
#include "toolkit/shell/Shell.h"

namespace qel {

// One lane: its shell, the DOS path it unpacks into (which must not exist)
// and its own folder, where SCAN writes the lane's VIRUS.RPT until the run
// moves each archive's part of it into the real one.
struct BatchLane {
  Shell* shell = nullptr;
  std::string scratchPath;
  std::string reportDirectory;
  std::filesystem::path reportFile;  // the lane's VIRUS.RPT on the host
};

struct BatchRunSetup {
  bool json = false;
  bool scan = false;                        // the virus scan comes before the processing
  bool testSignaturesOnly = false;          // no archive counts as scanned (SCAN has only the test set)
  std::string scratchPath;                  // DOS path the scan unpacks into (must not exist)
  std::string reportDirectory;              // DOS path VIRUS.RPT goes to (the program directory)
  // The lanes; none: one lane, with app.shell, scratchPath and VIRUS.RPT
  // written in place.
  std::vector<BatchLane> lanes;
  std::filesystem::path quarantine;         // host directory for withheld archives; empty: they stay
  bool oneRewrite = false;                  // each archive's two PKZIP steps in one call (PKZIP -!az, -!dz)
  // Asked right before a directory's first archive is stamped: the run's
  // own words for the report (a key made now, no board name), said once.
  // Never asked on two lanes at once.
  std::function<std::vector<std::string>(RunLog&)> beforeFirstStamp;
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
