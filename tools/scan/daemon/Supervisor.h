// The small process that owns SCAN's own clamd: it starts clamd, and ends it
// after a spell of idleness or when told to (SIGTERM).
#pragma once

#include <filesystem>

#include "scan/daemon/RuntimeFolder.h"

namespace qel::scan {

struct SupervisorSettings {
  DaemonFiles files;
  std::filesystem::path clamd;
  std::filesystem::path database;
  double idleSeconds = 300;
};

// Runs in the child that SCAN forks (never returns into SCAN's own work):
// detaches from SCAN's session and output, runs clamd in the foreground and
// watches it. Returns the child's exit status.
int runSupervisor(const SupervisorSettings& settings);

}  // namespace qel::scan
