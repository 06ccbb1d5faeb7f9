// QEL's own lines in VIRUS.RPT, between the blocks SCAN appends: the archive
// the following blocks belong to, and an archive that was not scanned at
// all, so that the report never reads as clean for it.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/dos/DosFs.h"

namespace qel {

// Appends text to the DOS file reportPath (created when missing) in one
// write. False when it cannot be written; SCAN then says so itself.
bool appendToReport(const DosFs& fs, const std::string& reportPath, std::string_view text);

}  // namespace qel
