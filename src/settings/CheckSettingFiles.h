// The check that the comment file and the ad file named by the settings are
// in the program directory; a missing one is switched off for this run.
#pragma once

#include "state/App.h"

namespace qel {

// Shows one caution screen for the missing file(s) and waits for a key;
// sets app.AdFilePath when the ad file is there.
void CHECKSETTINGFILES(App& app);

}  // namespace qel
