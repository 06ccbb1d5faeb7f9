// What one SCAN call found, and the texts that show it: the screen summary
// and the report block appended to the /REPORT file.
#pragma once

#include <string>
#include <vector>

namespace qel::scan {

struct ScanOutcome {
  std::string directory;              // as SCAN shows it
  int scanned = 0;                    // files the engine checked
  int skipped = 0;                    // not program files (without /A)
  int subfolders = 0;                 // folders inside, which one SCAN does not enter
  std::vector<std::string> findings;  // "<file>  Found: <signature>"
  std::vector<std::string> problems;  // "<file>  Not scanned: <reason>"
  std::string signatures;             // which signatures were used
  std::string failure;                // why the folder could not be scanned at all

  // 1 when anything was found, else 2 when anything failed, else 0.
  int exitCode() const;
};

// The closing lines on screen: counts, then the signatures.
std::vector<std::string> summaryLines(const ScanOutcome& outcome);

// One report block: date and time, directory, findings and problems, summary.
std::string reportBlock(const ScanOutcome& outcome, const std::string& localTime);

// Appends text to the file, creating it when missing, in one write so that
// blocks of SCANs running side by side do not mix. Returns the reason on failure.
std::string appendToFile(const std::string& hostPath, const std::string& text);

// The current local date and time as "YYYY-MM-DD HH:MM:SS".
std::string localTimeNow();

}  // namespace qel::scan
