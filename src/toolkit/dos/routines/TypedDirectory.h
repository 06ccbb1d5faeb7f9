// A directory as a person types it (on the command line or in the change of
// work directory dialogue), read into the form the file services test.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/dos/DosFs.h"

namespace qel {

// Blanks trimmed, upper case, one final "\" dropped unless the text is no
// longer than a root's ("C:\" keeps it). A host path that a drive holds
// becomes its DOS form; one that no drive holds comes back as typed (only
// trimmed), since host names are case-sensitive. "" for a blank entry.
std::string typedDirectory(const DosFs& fs, std::string_view typed);

}  // namespace qel
