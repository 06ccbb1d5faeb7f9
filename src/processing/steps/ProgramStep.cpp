// Running and logging one outside program.
#include "processing/steps/ProgramStep.h"

#include <vector>

#include "toolkit/dos/DosText.h"

namespace qel {

namespace {

// The lines of a program's output, blanks trimmed, empty ones left out.
std::vector<std::string> linesOf(const std::string& output) {
  // Each line's blanks and tabs are trimmed at both ends; a line of nothing but blanks has no
  // first non-blank, so it is left out. For example, "  SCAN: done \t" becomes "SCAN: done".
  std::vector<std::string> lines;
  for (const std::string_view line : dos::textLines(output, dos::LoneCr::EndsLine)) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos)
      lines.emplace_back(line.substr(first, line.find_last_not_of(" \t") + 1 - first));
  }
  return lines;
}

}  // namespace

std::string StepResult::reason() const {
  const std::vector<std::string> lines = linesOf(output);
  // Searched from the end, so the program's last message of its own wins. The prefix is the first
  // word plus a colon, and rfind at position 0 matches it only at a line's start.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!program.empty() && line->rfind(program + ":", 0) == 0) return *line;
  }
  for (const std::string& line : lines) {
    if (line.find("Not scanned:") != std::string::npos) return line;
  }
  if (!lines.empty()) return lines.back();
  // Only when the output held no non-blank line at all, for example "exit status 2".
  return "exit status " + std::to_string(status);
}

StepResult runProgramStep(Shell& shell, RunLog& log, const std::string& commandLine, const OutputSink& show) {
  StepResult result;
  // With no blank in the line, find gives npos and substr takes the whole line as the program.
  result.program = commandLine.substr(0, commandLine.find(' '));
  // The output is kept in the result piece by piece as it arrives; the sink sees each piece at
  // once, but only when one is given.
  result.status = shell.run(commandLine, [&](std::string_view piece) {
    result.output.append(piece);
    if (show) show(piece);
  });
  // Logged after the program has ended, so the log gets the complete output.
  log.command(commandLine, result.status, result.output);
  return result;
}

}  // namespace qel
