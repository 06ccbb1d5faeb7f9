// Running and logging one outside program.
#include "processing/ProgramStep.h"

namespace qel {

// Gives the output's last non-blank line with its leading blanks and tabs removed: "ok\r\nNo such
// file  \r\n" gives "No such file". Output with nothing but whitespace falls back to "exit status
// N".
std::string StepResult::reason() const {
  std::size_t end = output.find_last_not_of(" \t\r\n");
  if (end != std::string::npos) {
    const std::size_t start = output.find_last_of("\r\n", end);
    const std::size_t first = start == std::string::npos ? 0 : start + 1;
    std::string text = output.substr(first, end + 1 - first);
    const std::size_t lead = text.find_first_not_of(" \t");
    return lead == std::string::npos ? text : text.substr(lead);
  }
  return "exit status " + std::to_string(status);
}

StepResult runProgramStep(Shell& shell, RunLog& log, const std::string& commandLine, const OutputSink& show) {
  StepResult result;
  // Each piece is collected into the result and also passed to the sink as it arrives, when one is
  // given. The log gets the whole output only once the program has ended.
  result.status = shell.run(commandLine, [&](std::string_view piece) {
    result.output.append(piece);
    if (show) show(piece);
  });
  log.command(commandLine, result.status, result.output);
  return result;
}

}  // namespace qel
