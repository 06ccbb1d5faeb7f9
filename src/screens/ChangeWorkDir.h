// The change of work directory: a full-screen dialogue that makes a typed
// directory the current drive and directory, or says why it cannot.
#pragma once

#include <string>

#include "core/App.h"

namespace qel {

// Asks for a new work directory. An accepted directory becomes current and
// app.zipList.foundCount becomes 0, so the list is read again; Enter alone
// changes nothing; a directory that cannot be found is reported and changes
// nothing. A typed host path ("/srv/bbs/files") is taken in its DOS form.
void CHANGEWORKDIR(App& app);

// The entry as the dialogue tests it: blanks trimmed, upper case, one final
// backslash removed when longer than three characters ("C:\" keeps it). A
// host path that a drive holds becomes its DOS form; one that none holds is
// kept in its own case, since host names are case-sensitive.
std::string normalisedDirectoryEntry(const DosFs& fs, const std::string& typed);

}  // namespace qel
