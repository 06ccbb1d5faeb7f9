// The current-settings panel of the main screen: two pages over rows 8-14,
// left of the main screen's divider.
#pragma once

#include "state/App.h"

namespace qel {

// Draws the page app.SettingsPage (1, or any other value for page 2) over a
// freshly drawn main screen; it does not clear its area first.
void SETTINGSPANEL(App& app);

}  // namespace qel
