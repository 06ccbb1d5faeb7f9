// Reading the work directory's ZIP names into the ZipList, and sorting them.
#pragma once

#include <string>

#include "state/App.h"
#include "state/ZipList.h"

namespace qel {

// Fills list.names 1..foundCount with the "*.ZIP" entries of workDir, in
// directory order, at most the list's capacity (the status line then says
// that only that many were taken). A directory without any sends the
// operator to choose another one, redraws the main screen and leaves
// foundCount as it was, so that the caller reads again.
void READZIPLIST(App& app, const std::string& workDir, ZipList& list);

// Sorts app.zipList.names lo..hi ascending by character code (a quicksort
// with a random pivot).
void SORTZIPLIST(App& app, int lo, int hi);

// A whole number from lo..hi inclusive, drawn from app.random.
int RANDOMINDEX(App& app, int lo, int hi);

}  // namespace qel
