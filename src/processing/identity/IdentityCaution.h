// The full-screen program's caution screen before a run stamps with a key it
// has just made, without a board name, or without QEL.LOG: one block per
// notice in the manner of the setting files' cautions, then any key goes on.
#pragma once

#include <vector>

#include "processing/identity/BoardIdentity.h"
#include "state/App.h"

namespace qel {

void showIdentityCaution(App& app, const std::vector<IdentityNotice>& notices);

}  // namespace qel
