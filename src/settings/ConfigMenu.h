// The configuration dialogue: six numbered questions in a scrolling band,
// a summary, the confirmation, and the writing of QEL.CFG.
#pragma once

#include <string>

#include "state/App.h"

namespace qel {

// Longest file name the dialogue's prompts accept: the room the settings
// panel gives a file name (columns 36 to 49). Any DOS name, 8.3, fits with
// a blank to spare on either side; a longer one would run over the panel's
// divider and the summary box's frame.
inline constexpr std::size_t kMaxSettingFileName = 14;

// Runs the dialogue once. Confirmed: app.settings holds the answers, the file
// at configPath is written (asking first when it exists), ConfigStatus is
// "Done". Rejected: settings and file unchanged, ConfigStatus "Not Done".
// A file that cannot be written is reported on the summary screen; the
// confirmed settings then hold for this run.
void CONFIGMENU(App& app, const std::string& configPath);

}  // namespace qel
