// The fixed " Press Any Key " line of the full-screen notices, between
// blinking double angles, and the wait for a key.
#pragma once

#include "toolkit/Console.h"

namespace qel {

// Prints 22 blanks and the prompt from the cursor, then waits for any key,
// which is discarded. The colours are left blinking light red on black.
void anyKeyPrompt(Console& console);

}  // namespace qel
