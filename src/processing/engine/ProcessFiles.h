// PROCESSFILES: the processing run. For every archive, in list order, PKZIP
// stamps it with the authenticity verification (adding the advertisement
// file, or deleting QEL.PRO so that the members stay as they are) and then
// sets or clears its comment. Each step's exit status is checked and logged;
// an archive whose step failed does not stop the run.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "processing/steps/RunLog.h"
#include "processing/engine/RunObserver.h"
#include "toolkit/shell/Shell.h"

namespace qel {

// What the run does to each archive (see EngineSettings.h for where the
// values come from).
struct ProcessOptions {
  bool keepDate = false;       // each archive keeps its date (PKZIP -!k)
  bool advertisement = false;  // the ad file is added; else QEL.PRO, which no archive holds, is deleted
  bool comment = false;        // the comment is set from commentPath; else it is cleared
  bool scanFollows = false;    // the virus scan comes after the run
  // Both steps in one PKZIP call (-!az or -!dz with the comment on standard
  // input): the archive written once instead of twice, the same archive.
  // Each step is reported with that call's result.
  bool oneRewrite = false;
  std::string adFilePath;      // DOS path of the ad file
  std::string commentPath;     // DOS path of the comment file
};

// What became of the run.
struct ProcessResult {
  int failed = 0;        // archives with a step that failed
  bool stopped = false;  // the observer stopped the run before its last archive
};

// Processes the named archives of the current directory, in order; each
// name as the list holds it (12 characters, blank-padded).
ProcessResult PROCESSFILES(Shell& shell, std::span<const std::string> names, const ProcessOptions& options,
                           RunObserver& observer, RunLog& log);

}  // namespace qel
