// The ZIP file list display of main-menu command 5: the names five to a row,
// seventy to a page, each page ended by a key.
#pragma once

#include <string>

#include "state/App.h"
#include "state/ZipList.h"

namespace qel {

// Shows names 1..count (count at most the list's capacity) under a header
// with workDir, page by page; returns after the key that ends the last page.
void LISTZIPS(App& app, const std::string& workDir, const ZipList::Slots& names, int count);

// A list name as the display shows it: trailing blanks removed, then a name
// shorter than 12 characters split before its last four (".ZIP") with the
// rest padded to 8, so that the extensions line up.
std::string listedName(const std::string& name);

}  // namespace qel
