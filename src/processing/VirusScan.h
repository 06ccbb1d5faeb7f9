// VIRUSSCAN and SCANTREE: every processed archive is unpacked with PKUNZIP
// into the scratch directory below the work directory, and SCAN runs on each
// unpacked folder, deepest first; each folder is emptied and removed right
// after its scan. Only what the scan unpacked itself is ever deleted: an
// archive meeting a scratch directory that is already there is not unpacked.
#pragma once

#include <string>
#include <vector>

#include "processing/RunLog.h"
#include "processing/ScanObserver.h"
#include "state/App.h"

namespace qel {

// Scans names 1 to count; workDir is the current directory, and the scratch
// directory is app.ScratchName below it. Returns the findings (also handed
// to the observer and logged).
std::vector<ScanFinding> VIRUSSCAN(App& app, const std::string& workDir, ZipList::Slots& names, int count,
                                   ScanObserver& observer, RunLog& log);

// The same with the scratch directory given as a whole DOS path (which must
// not exist yet): an unattended run unpacks inside a private directory of
// its own, so that runs on several nodes never meet.
std::vector<ScanFinding> scanArchivesInto(App& app, const std::string& scratchPath, ZipList::Slots& names, int count,
                                          ScanObserver& observer, RunLog& log);

}  // namespace qel
