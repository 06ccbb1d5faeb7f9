// The change of work directory: a full-screen dialogue that makes a typed
// directory the current drive and directory, or says why it cannot.
#pragma once

#include <string>

#include "state/App.h"

namespace qel {

// Asks for a new work directory. An accepted directory becomes current and
// app.zipList.foundCount becomes 0, so the list is read again; Enter alone
// changes nothing; a directory that cannot be found is reported and changes
// nothing. A typed host path ("/srv/bbs/files") is taken in its DOS form.
void CHANGEWORKDIR(App& app);

// The caution block below a refused directory, from two rows under the
// cursor: the reason for the DOS status (not found, access denied, too long
// for DOS), the directory, the closing line, and a key prompt.
void showDirectoryCaution(Console& console, const std::string& entry, int status,
                          const std::string& closing = "Path remains unchanged.");

}  // namespace qel
