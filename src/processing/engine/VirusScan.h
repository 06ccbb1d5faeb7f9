// VIRUSSCAN and SCANTREE: every processed archive is unpacked with PKUNZIP
// into the scratch directory below the work directory, and SCAN runs on each
// unpacked folder, deepest first; each folder is emptied and removed right
// after its scan. Only what the scan unpacked itself is ever deleted: an
// archive meeting a scratch directory that is already there is not unpacked.
// An archive that PKUNZIP did not unpack completely is never scanned: what
// it left is removed unscanned and the archive counts as not scanned. With
// the report on, VIRUS.RPT names each archive before its folders' blocks.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "processing/steps/RunLog.h"
#include "processing/engine/ScanObserver.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/shell/Shell.h"

namespace qel {

// Where a scan works, what SCAN is asked for and what the scan does beyond
// scanning (see EngineSettings.h for where the values come from).
struct ScanPlan {
  std::string scratchPath;      // the whole DOS path to unpack into; must not exist yet
  std::string reportDirectory;  // where VIRUS.RPT goes; empty: the current directory at each SCAN call
  bool withdrawMarks = false;   // each archive found infected loses its mark (PKZIP -kw)
  bool allFiles = false;        // SCAN /A: every file, not program files alone
  bool noMemoryCheck = false;   // SCAN /NOMEM
  bool report = false;          // SCAN /REPORT: a block in VIRUS.RPT for each folder
};

// What became of the scan.
struct ScanResult {
  std::vector<ScanFinding> findings;  // also handed to the observer and logged
  bool stopped = false;               // the observer stopped it before its last archive
};

// Scans the named archives of the current directory, in order; each name as
// the list holds it (12 characters, blank-padded). The full-screen run
// scans after it has stamped, with the scratch directory below the work
// directory and the marks of infected archives withdrawn; an unattended run
// unpacks inside a private directory of its own, so that runs on several
// nodes never meet, and scans before anything is stamped.
ScanResult VIRUSSCAN(const DosFs& fs, Shell& shell, std::span<const std::string> names, const ScanPlan& plan,
                     ScanObserver& observer, RunLog& log);

}  // namespace qel
