// One run of QEL from the first screen to the exit.
#pragma once

#include <string>

#include "state/App.h"
#include "app/ProcessingStart.h"

namespace qel {

// Start-up (app.ConfigPath already set), the main loop, the batch when one
// was started, and the outcome. The command tail names the work directory.
// Returns the exit status: 0.
int runQel(App& app, const std::string& commandTail, const ProcessingProcedures& procedures = {});

}  // namespace qel
