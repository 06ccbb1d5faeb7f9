// The configuration dialogue: six numbered questions in a scrolling band,
// a summary, the confirmation, and the writing of QEL.CFG.
#pragma once

#include <string>

#include "core/App.h"

namespace qel {

// Longest file name the dialogue's prompts accept: the rest of the prompt's row.
inline constexpr std::size_t kMaxSettingFileName = 36;

// Runs the dialogue once. Confirmed: app.settings holds the answers, the file
// at configPath is written (asking first when it exists), ConfigStatus is
// "Done". Rejected: settings and file unchanged, ConfigStatus "Not Done".
// A file that cannot be written is reported on the summary screen; the
// confirmed settings then hold for this run.
void CONFIGMENU(App& app, const std::string& configPath);

}  // namespace qel
