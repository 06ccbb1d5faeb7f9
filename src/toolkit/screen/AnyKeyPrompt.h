// The " Press Any Key " line of the full-screen notices, between blinking
// double angles, and the wait for a key.
#pragma once

#include "toolkit/screen/Console.h"

namespace qel {

// How a notice lays out its prompt line.
struct AnyKeyLine {
  int indent = 22;          // blanks before the opening angle
  int gap = 0;              // blinking blanks between each angle and the text
  bool hideCursor = false;  // hide the cursor where the line ends while waiting
};

// Prints the prompt from the cursor (blanks and angles blinking light red on
// black, the text white on black), then waits for any key, which is
// discarded. The colours are left blinking light red on black.
void anyKeyPrompt(Console& console, const AnyKeyLine& line = {});

// Waits for any key, which is discarded; with hideCursor, the cursor is
// hidden where it stands first.
void waitForAnyKey(Console& console, bool hideCursor);

}  // namespace qel
