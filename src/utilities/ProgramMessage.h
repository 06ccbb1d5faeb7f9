// Running an outside program whose own words belong in a message or a log,
// not on the screen that QEL drew: what it writes (its standard error, or
// the shell's own "Bad command or file name") is taken off the screen and
// handed back with its exit status.
#pragma once

#include <string>
#include <string_view>

#include "state/App.h"

namespace qel {

struct ProgramRun {
  int status = 0;
  std::string message;  // what the program wrote, blanks at the ends removed
};

// Runs the line with the program's output printed into rows 24-25, below
// every Utilities frame, and reads it back from there; those rows, the
// cursor, the colours and the print area are then put back as they were.
ProgramRun runForMessage(App& app, std::string_view commandLine);

}  // namespace qel
