// Choosing the engine for a scan: a ClamAV daemon that is already there,
// SCAN's own daemon, or clamscan.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "Engine.h"

namespace qel::scan {

// In this order:
//  1. QEL_SCAN_CLAMD_SOCKET: the daemon listening on that Unix socket (an
//     error when it does not answer);
//  2. unless QEL_SCAN_DATABASE names other signatures, the system's daemon
//     (LocalSocket in /etc/clamav/clamd.conf) when it answers;
//  3. otherwise the signatures of chooseSignatures(), scanned by SCAN's own
//     daemon, or by clamscan when QEL_SCAN_ENGINE=clamscan or clamd is missing.
// Null with the reason when no engine can be had.
std::unique_ptr<Engine> openEngine(std::ostream& progress, std::string& why);

// Which engine openEngine would choose and its ClamAV version, for SCAN
// --version: it asks a running daemon, or the engine's program, and starts
// nothing.
std::string describeEngine();

// Which signatures openEngine would scan with, without starting anything:
// its description, and whether it is nothing but QEL's EICAR test set. False
// with the reason when none can be had.
bool chosenSignatures(std::string& description, bool& testOnly, std::string& why);

// The LocalSocket named in a clamd.conf, if any.
std::optional<std::string> localSocketOf(const std::string& clamdConfig);

}  // namespace qel::scan
