// The parts of the main screen that change while it shows: the two counts,
// the status line (its text, the abort mark, the outcome and the key
// prompt beside it), the progress panel's values and the command prompt.
// What runs on the main screen names a region here and writes no row or
// column of its own; MAINSCREEN draws everything around them.
#pragma once

#include <string_view>

#include "toolkit/screen/Console.h"
#include "toolkit/screen/Screen.h"

namespace qel {

// "Total files found" and "Files selected", as " 12 " in light red.
void showCounts(Console& console, int found, int selected);
// Both counts as a bare "0", for a directory without ZIP files.
void showZeroCounts(Console& console);

// The status line after " Status: ": blanked to the frame, or a text
// (yellow unless fg says otherwise).
void clearStatus(Console& console);
void showStatus(Console& console, std::string_view text, int fg = Yellow);
// "[ESC to abort]" beside the status text while a run can be stopped.
void showAbortMark(Console& console);
// The outcome of a run, one column left of the status text, in yellow.
void showOutcomeLine(Console& console, std::string_view text);
// The same, with the signal (when sound is "Yes") sounded first, the cursor
// already hidden on the line.
void showOutcomeLineAfterSignal(Console& console, std::string_view sound, std::string_view text);
// The framed "Press Any Key..." marquee at the status line's end, until a
// key (which it takes).
void waitOnStatusLine(Console& console);

// The progress panel's rows, each a value after its label.
enum class ProgressRow { CurrentFile, Advertisement, Authenticity, Comment, Scan };
void showProgress(Console& console, ProgressRow row, int fg, std::string_view text);
// Blanks a value's field in light red, from the blank before it.
void clearProgress(Console& console, ProgressRow row);

// The cursor, visible, after "Select:" in light red on black, for the
// command key.
void placeCommandCursor(Console& console);

}  // namespace qel
