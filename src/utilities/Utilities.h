// UTILITIES, main-menu command 6: choose one of the work directory's ZIP
// files, see its members as PKZIP lists them, view any member's text, and
// delete the tagged members after a confirmation; then choose again, until
// Escape on the archive list.
#pragma once

#include <string>
#include <string_view>

#include "state/App.h"
#include "state/ZipList.h"

namespace qel {

// Runs the menu over names 1..foundCount (every ZIP file found, whatever
// was selected); the ZIP list is not changed.
void UTILITIES(App& app, const std::string& workDirectory, const ZipList::Slots& names, int foundCount);

// The archive as PKZIP and PKUNZIP get it: the work directory, one "\",
// the name without its trailing blanks (C:\GAME.ZIP at a drive's root).
std::string archivePathOf(std::string_view workDirectory, std::string_view archiveName);

}  // namespace qel
