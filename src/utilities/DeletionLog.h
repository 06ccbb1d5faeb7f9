// QEL.LOG in the program directory: a member deletion that PKZIP refused is
// appended there, in the same blocks as the processing run's entries (a
// heading with date and time, the work directory, the command line, its exit
// status and PKZIP's message), so that the sysop finds every failure in one
// file.
#pragma once

#include <string_view>

#include "state/App.h"

namespace qel {

// Appends one failed command to QEL.LOG; the file is created when missing.
// Returns false when it could not be written.
bool logFailedDeletion(App& app, std::string_view workDirectory, std::string_view commandLine, int status,
                       std::string_view message);

}  // namespace qel
