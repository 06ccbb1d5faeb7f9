// The settings of an unattended run: QEL.CFG from the program directory,
// read as the full-screen program reads it, but with nobody to ask. A file
// that is missing or unusable is an error with a clear message, never a
// silent default; it is neither deleted nor rewritten.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "state/App.h"

namespace qel {

// The settings of app.ConfigPath; nullopt with the reason when there are none.
std::optional<Settings> readBatchSettings(const App& app, std::string& problem);

// The comment file and ad file the settings name must lie in the program
// directory. As the caution screen does for the full-screen program, a
// missing one is switched off for this run; the warnings say so. Sets
// app.AdFilePath when the ad file is there.
std::vector<std::string> checkBatchSettingFiles(App& app);

}  // namespace qel
