// The main command loop: each pass draws the main screen, reads the ZIP list
// when it is stale, shows the counts and runs one command key.
#pragma once

#include "state/App.h"
#include "app/ProcessingStart.h"

namespace qel {

// Runs passes until command "8" (false: end without processing) or command
// "1" (true: go on with the batch).
bool runMainLoop(App& app, const ProcessingProcedures& procedures);

// Command "7": the interactive shell of the host, then back to the drive of
// the work directory.
void shellToDos(App& app);

}  // namespace qel
