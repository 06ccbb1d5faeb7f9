// Test signatures are no protection: before an unattended run scans, it asks
// SCAN which signatures it would use (SCAN /SIGNATURES). With nothing but
// QEL's EICAR test set, no archive counts as scanned, so none is stamped,
// unless the run is told to allow them (demos and tests).
#pragma once

#include <string>

#include "toolkit/shell/Shell.h"

namespace qel {

// True when SCAN says it has nothing but the EICAR test set (its status 3,
// with that said). Any other answer (real signatures, an operator's own SCAN
// that knows no such question, no signatures at all) is false: a scan that
// cannot be made says so archive by archive.
bool onlyTestSignatures(Shell& shell);

// The one line on standard error for such a run: what to install.
std::string testSignaturesAdvice();

}  // namespace qel
