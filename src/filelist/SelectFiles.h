// SELECTFILES, main-menu command 2: the ZIP names in a pick list on a
// screen of the valid keys; the names tagged when Enter ends the list become
// the selection.
#pragma once

#include "state/App.h"
#include "state/ZipList.h"

namespace qel {

// Shows names 1..foundCount for tagging. On Enter the tagged names go, in
// list order, into selection 1..n and n is returned; after Escape, or with
// nothing tagged, 0 (every name counts). Every visit starts untagged.
int SELECTFILES(App& app, ZipList::Slots& names, int foundCount, ZipList::Slots& selection);

}  // namespace qel
