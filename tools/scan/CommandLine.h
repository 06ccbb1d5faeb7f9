// SCAN's command line: SCAN DIR /NOPAUSE /NOBREAK [/A] [/NOMEM] [/REPORT FILE],
// options in any order and any case, plus SCAN /STOP-DAEMON and
// SCAN /SIGNATURES.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qel::scan {

struct ScanCommand {
  enum class Action { Scan, StopDaemon, Signatures };
  Action action = Action::Scan;
  std::string directory;                  // as typed: a DOS or a host path
  bool allFiles = false;                  // /A
  bool noMemCheck = false;                // /NOMEM
  std::optional<std::string> reportFile;  // /REPORT FILE
};

// Parses the words after the program name. Returns the reason when the line is
// not a valid SCAN command. /NOPAUSE and /NOBREAK are accepted and change
// nothing: SCAN never waits for the operator anyway.
std::optional<std::string> parseCommandLine(const std::vector<std::string>& words, ScanCommand& command);

}  // namespace qel::scan
