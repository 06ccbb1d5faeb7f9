// PROCESSFILES: the processing run. For every archive, in list order, PKZIP
// stamps it with the authenticity verification (adding the advertisement
// file, or deleting QEL.PRO so that the members stay as they are) and then
// sets or clears its comment. Each step's exit status is checked and logged;
// an archive whose step failed does not stop the run.
#pragma once

#include "processing/RunLog.h"
#include "processing/RunObserver.h"
#include "state/App.h"

namespace qel {

// Processes names 1 to count in the current directory. Sets AbortFlag to
// "Y" when the observer stops the run. Returns how many archives had a
// step that failed.
int PROCESSFILES(App& app, ZipList::Slots& names, int count, RunObserver& observer, RunLog& log);

}  // namespace qel
