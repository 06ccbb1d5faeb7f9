// VIRUSSCAN and SCANTREE: every processed archive is unpacked with PKUNZIP
// into the scratch directory below the work directory, and SCAN runs on each
// unpacked folder, deepest first; each folder is emptied and removed right
// after its scan. Only what the scan unpacked itself is ever deleted: an
// archive meeting a scratch directory that is already there is not unpacked.
// An archive that PKUNZIP did not unpack completely is never scanned: what
// it left is removed unscanned and the archive counts as not scanned. With
// the report on, VIRUS.RPT names each archive before its folders' blocks.
#pragma once

#include <string>
#include <vector>

#include "processing/RunLog.h"
#include "processing/ScanObserver.h"
#include "state/App.h"

namespace qel {

// Where a scan works and what it does beyond scanning.
struct ScanPlan {
  std::string scratchPath;      // the whole DOS path to unpack into; must not exist yet
  std::string reportDirectory;  // where VIRUS.RPT goes; empty: the current directory at each SCAN call
  bool withdrawMarks = false;   // each archive found infected loses its mark (PKZIP -kw)
};

// Scans names 1 to count; workDir is the current directory, and the scratch
// directory is app.ScratchName below it. The archives were stamped just
// before: each one found infected has its mark withdrawn. Returns the
// findings (also handed to the observer and logged).
std::vector<ScanFinding> VIRUSSCAN(App& app, const std::string& workDir, ZipList::Slots& names, int count,
                                   ScanObserver& observer, RunLog& log);

// The same as the plan says: an unattended run unpacks inside a private
// directory of its own, so that runs on several nodes never meet, and scans
// before anything is stamped.
std::vector<ScanFinding> scanArchives(App& app, const ScanPlan& plan, ZipList::Slots& names, int count,
                                      ScanObserver& observer, RunLog& log);

}  // namespace qel
