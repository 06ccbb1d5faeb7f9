// What qel --batch says about one archive: a line (its host path, each
// step's outcome, the scan verdict with the signatures found, and the first
// line of its description) or, with --json, one JSON object on one line
// with the same facts as fields; and the archive's own exit status.
#pragma once

#include <string>
#include <vector>

#include "batch/archives/ArchiveDescription.h"
#include "batch/report/BatchObserver.h"

namespace qel {

// Why no archive counts as scanned when SCAN has nothing but the test set.
inline constexpr const char* kOnlyTestSignatures = "only the EICAR test signatures are installed";

struct ArchiveReport {
  std::string hostPath;
  std::string dosPath;        // empty when it is not known
  std::string problem;        // why it was not processed; empty when it was
  bool stopped = false;       // a stop signal cut it short (said once for the run, not per archive)
  // The scan found it infected, or could not unpack or scan it: it was not
  // stamped, commented or given the ad.
  bool withheld = false;
  std::string quarantinedTo;  // the host path it was moved to
  std::string quarantineError;
  std::vector<std::string> notices;  // the run's own words (a new key, no board name), in JSON only
  ArchiveOutcome outcome;
  Description description;
};

// 0 accepted, 1 infected, 2 a step failed or it was not processed or scanned.
int archiveStatus(const ArchiveReport& report);

// The line, at most 79 columns unless the path and outcomes alone are longer
// (the description's first line is shortened to fit, to no less than 20).
std::string reportLine(const ArchiveReport& report);

std::string reportJson(const ArchiveReport& report);

// The messages for standard error: each failed step's program message, a
// refused description. Each line begins "qel: <path>: ".
std::string reportErrors(const ArchiveReport& report);

}  // namespace qel
