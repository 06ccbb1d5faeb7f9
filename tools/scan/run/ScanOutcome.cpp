// Summary and report texts, and appending the report.
#include "scan/run/ScanOutcome.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "toolkit/host/UniqueFd.h"
#include "toolkit/host/WriteAll.h"

namespace qel::scan {

// A finding outranks every failure: a folder with one virus and one unreadable file exits 1, not
// 2.
int ScanOutcome::exitCode() const {
  if (!findings.empty()) return 1;
  return failure.empty() && problems.empty() ? 0 : 2;
}

std::vector<std::string> summaryLines(const ScanOutcome& outcome) {
  // Counts that are zero are left out after the first two. For example, 3 files with one
  // unreadable read "Files scanned: 3, findings: 0, not scanned: 1".
  std::string counts = "Files scanned: " + std::to_string(outcome.scanned) +
                       ", findings: " + std::to_string(outcome.findings.size());
  if (!outcome.problems.empty()) counts += ", not scanned: " + std::to_string(outcome.problems.size());
  if (outcome.skipped > 0) counts += ", skipped: " + std::to_string(outcome.skipped);
  // SCAN checks one folder: say what it left out, so that a folder whose
  // files all lie below it does not read as clean.
  if (outcome.subfolders > 0) counts += ", subfolders not scanned: " + std::to_string(outcome.subfolders);
  return {counts, "Signatures: " + outcome.signatures};
}

std::string reportBlock(const ScanOutcome& outcome, const std::string& localTime) {
  std::string block = "SCAN report " + localTime + "\n";
  block += "Directory: " + outcome.directory + "\n";
  for (const auto& line : outcome.findings) block += line + "\n";
  for (const auto& line : outcome.problems) block += line + "\n";
  // When the whole folder failed, its reason replaces the counts, which would count nothing.
  if (!outcome.failure.empty()) {
    block += "Not scanned: " + outcome.failure + "\n";
  } else {
    for (const auto& line : summaryLines(outcome)) block += line + "\n";
  }
  // With no finding but a nonzero exit code, the block says incomplete, so a failure or an unread
  // file never reads as clean.
  block += outcome.findings.empty() ? (outcome.exitCode() == 0 ? "Result: clean\n" : "Result: incomplete\n")
                                    : "Result: VIRUS FOUND\n";
  // The extra newline leaves a blank line between blocks appended to the same file.
  return block + "\n";
}

std::string appendToFile(const std::string& hostPath, const std::string& text) {
  // O_APPEND puts each write at the current end of the file even while other processes append. A
  // file created here gets mode 0644, less the umask.
  UniqueFd fd(::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644));
  // The result is the errno text on failure and empty on success.
  if (!fd) return std::strerror(errno);
  if (!host::writeAll(fd.get(), text)) return std::strerror(errno);
  return {};
}

std::string localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // 32 bytes hold the 19 characters of a four-digit year's date and time plus the terminating NUL.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace qel::scan
