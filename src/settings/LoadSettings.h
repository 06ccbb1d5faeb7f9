// Reading the settings at start-up: QEL.CFG with its version check, and the
// forced configuration dialogue when there is no usable file.
#pragma once

#include "state/App.h"

namespace qel {

// Fills app.settings from the file at app.ConfigPath. A file of another
// version, of fewer than twelve items, or that cannot be read is deleted;
// then the missing-file screen is shown and the configuration dialogue runs
// until it is confirmed.
void LOADSETTINGS(App& app);

}  // namespace qel
