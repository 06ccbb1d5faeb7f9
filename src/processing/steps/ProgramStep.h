// One outside program run by the processing run or the virus scan: its
// command line through the shell, its exit status and what it said, logged.
#pragma once

#include <string>
#include <string_view>

#include "processing/steps/RunLog.h"
#include "toolkit/shell/Shell.h"

namespace qel {

struct StepResult {
  std::string program;  // the command line's first word
  int status = 0;
  std::string output;   // what the program (or the shell) wrote
  bool succeeded() const { return status == 0; }
  // A one-line reason for a failure: the program's last message of its own
  // ("SCAN: ..."), else the first file it could not check ("...  Not
  // scanned: ..."), else the last line it wrote, else its exit status.
  std::string reason() const;
};

// Runs the line; the program's output goes to the sink as it arrives (when
// one is given) and into the result. The line, the status and, for a
// failure, the output are logged.
StepResult runProgramStep(Shell& shell, RunLog& log, const std::string& commandLine, const OutputSink& show = {});

}  // namespace qel
