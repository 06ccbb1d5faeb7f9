// One SCAN call over one folder: list its files, scan them, show and report.
#pragma once

#include <ostream>

#include "CommandLine.h"

namespace qel::scan {

// Runs the scan the command asks for; findings and the summary go to out,
// the one-line reason of a failure to err. Returns the exit status.
int runScan(const ScanCommand& command, std::ostream& out, std::ostream& err);

// SCAN /SIGNATURES: which signatures a scan would use, without scanning.
// 0 real signatures, 3 nothing but QEL's EICAR test set, 2 none usable.
int runSignatures(std::ostream& out, std::ostream& err);

// SCAN /STOP-DAEMON.
int runStopDaemon(std::ostream& out, std::ostream& err);

}  // namespace qel::scan
