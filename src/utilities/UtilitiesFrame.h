// What every Utilities screen is drawn in: the frame with the work
// directory, and the key legends of the archive list and the member list.
#pragma once

#include <string_view>

#include "toolkit/screen/Console.h"

namespace qel {

// White on black cleared, the title bar, the box of rows 5-23, the shaded
// ornament with "Utilities Menu" on row 4, " Current Directory: " with the
// work directory on row 6 and the double line on row 7. The directory is
// printed whole from column 24 (57 characters reach column 80; a longer one
// runs on at the start of row 7, which the double line then mostly covers).
void drawUtilitiesFrame(Console& console, std::string_view workDirectory);

// The keys of the archive list, from column 8; descriptions from column 22.
void drawArchiveLegend(Console& console);

// The keys of the member list, from column 52; descriptions from column 60.
void drawMemberLegend(Console& console);

}  // namespace qel
