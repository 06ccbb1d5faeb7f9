// DELETEMEMBERS: the tagged members of an archive, after the operator has
// confirmed, removed by PKZIP one call per member, each shown as it goes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/App.h"

namespace qel {

// The deletion screen in the Utilities frame: how many are tagged, the
// confirmation (Enter means Yes; a key typed before the prompt does not
// answer it), then "PKZIP -d ARCHIVE NAME > NUL" for each full name in
// order. A member PKZIP does not delete is marked FAILED on its line and
// logged in QEL.LOG; the others are still tried. "Done!", then a pause of a
// second that a key ends.
void DELETEMEMBERS(App& app, std::string_view archiveName, std::string_view archivePath,
                   const std::vector<std::string>& taggedNames);

// "PKZIP -d ARCHIVE NAME > NUL" with each name one exact word of the line.
std::string deletionCommand(std::string_view archivePath, std::string_view memberName);

}  // namespace qel
