// The main screen: banner, work directory, settings panel, counts, command
// menu, progress panel and status line, drawn from a cleared screen.
#pragma once

#include <string>

#include "state/App.h"

namespace qel {

// Draws every fixed part of the main screen, showing workDir as given. The
// cursor is left hidden at (22, 11), just after " Status: ", in white on blue;
// the counts, the progress values and the status text are the callers', each
// written through its region (MainRegions.h).
void MAINSCREEN(App& app, const std::string& workDir);

}  // namespace qel
