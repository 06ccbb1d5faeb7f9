// A short tour of the screen toolkit on a real terminal, shown by qel until
// the program itself takes its place.
#pragma once

#include "toolkit/Console.h"

namespace qel {

// Draws a sample screen, waits for a key, then echoes keys as DOS keys
// until Escape. Returns the exit status.
int runDemo(Console& console);

}  // namespace qel
