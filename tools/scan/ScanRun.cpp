// The scan of one folder. Only the files directly in it are scanned: QEL
// calls SCAN once for every folder, deepest first.
#include "ScanRun.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "EngineChoice.h"
#include "OwnDaemon.h"
#include "ProgramFiles.h"
#include "ScanOutcome.h"
#include "ScanPaths.h"

namespace qel::scan {
namespace fs = std::filesystem;

namespace {

// The files to hand to the engine, sorted by name, and the entries that
// should have been scanned but are no regular file (a FIFO, a device, a link
// to one, a dangling link or a link loop): the engine cannot scan them, so
// they are named as not scanned, never counted as merely skipped.
bool listFiles(const fs::path& folder, const ScanPaths& paths, bool allFiles, std::vector<fs::path>& files,
               std::vector<fs::path>& unscannable, ScanOutcome& outcome) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    std::error_code statusError;
    const fs::file_status status = it->status(statusError);
    if (fs::is_directory(status)) {
      ++outcome.subfolders;
      continue;
    }
    if (!allFiles && !isProgramFile(paths.dosName(it->path()))) {
      ++outcome.skipped;
    } else if (!fs::is_regular_file(status)) {
      unscannable.push_back(it->path());
    } else {
      files.push_back(it->path());
    }
  }
  if (error) {
    outcome.failure = "cannot read the directory: " + error.message();
    return false;
  }
  std::sort(files.begin(), files.end());
  std::sort(unscannable.begin(), unscannable.end());
  return true;
}

void scanFolder(const ScanCommand& command, const ScanPaths& paths, std::ostream& out, ScanOutcome& outcome) {
  fs::path folder;
  if (const int code = paths.resolveExisting(command.directory, folder); code != 0) {
    outcome.failure = outcome.directory + ": " +
                      (code == dos::kFileNotFound || code == dos::kPathNotFound ? "directory not found" : dos::dosErrorText(code));
    return;
  }
  outcome.directory = paths.shown(folder);
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    outcome.failure = outcome.directory + ": not a directory";
    return;
  }
  out << "Scanning " << outcome.directory << (command.allFiles ? " (all files)" : " (program files)") << "\n";

  std::vector<fs::path> files;
  std::vector<fs::path> unscannable;
  if (!listFiles(folder, paths, command.allFiles, files, unscannable, outcome)) return;
  for (const fs::path& entry : unscannable) {
    outcome.problems.push_back(paths.shownEntry(outcome.directory, entry) + "  Not scanned: not a regular file");
    out << outcome.problems.back() << "\n";
  }
  if (files.empty()) {
    outcome.signatures = "none needed, no files to scan";
    return;
  }
  const std::unique_ptr<Engine> engine = openEngine(out, outcome.failure);
  if (!engine) return;
  outcome.signatures = engine->signatures();
  const std::vector<Verdict> verdicts = engine->scan(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string shown = paths.shownEntry(outcome.directory, files[i]);
    switch (verdicts[i].outcome) {
      case Verdict::Outcome::Clean:
        ++outcome.scanned;
        break;
      case Verdict::Outcome::Found:
        ++outcome.scanned;
        outcome.findings.push_back(shown + "  Found: " + verdicts[i].detail);
        out << outcome.findings.back() << "\n";
        break;
      case Verdict::Outcome::Failed:
        outcome.problems.push_back(shown + "  Not scanned: " + verdicts[i].detail);
        out << outcome.problems.back() << "\n";
        break;
    }
  }
}

}  // namespace

int runScan(const ScanCommand& command, std::ostream& out, std::ostream& err) {
  const ScanPaths paths = ScanPaths::fromEnvironment();
  if (!command.noMemCheck) out << "Memory checking is not available on this system.\n";

  // A report that cannot be written does not stop the scan: findings still show.
  std::string reportProblem;
  fs::path report;
  if (command.reportFile) {
    if (const int code = paths.resolveNew(*command.reportFile, report); code != 0) reportProblem = dos::dosErrorText(code);
  }

  ScanOutcome outcome;
  outcome.directory = shownText(command.directory);
  scanFolder(command, paths, out, outcome);
  if (outcome.failure.empty()) {
    for (const auto& line : summaryLines(outcome)) out << line << "\n";
  }
  // Standard output first, so that a caller showing both keeps the order.
  out.flush();
  if (!outcome.failure.empty()) err << "SCAN: " << outcome.failure << "\n";

  if (command.reportFile && reportProblem.empty()) {
    reportProblem = appendToFile(report.string(), reportBlock(outcome, localTimeNow()));
  }
  if (!reportProblem.empty()) {
    err << "SCAN: cannot write the report " << *command.reportFile << ": " << reportProblem << "\n";
    return outcome.findings.empty() ? 2 : 1;
  }
  return outcome.exitCode();
}

int runSignatures(std::ostream& out, std::ostream& err) {
  constexpr int kTestSetOnly = 3;
  std::string description;
  bool testOnly = false;
  std::string why;
  if (!chosenSignatures(description, testOnly, why)) {
    err << "SCAN: " << why << "\n";
    return 2;
  }
  out << "Signatures: " << description << "\n";
  return testOnly ? kTestSetOnly : 0;
}

int runStopDaemon(std::ostream& out, std::ostream& err) {
  bool wasRunning = false;
  std::string why;
  if (!stopOwnDaemon(DaemonFiles{runtimeFolder()}, wasRunning, why)) {
    err << "SCAN: " << why << "\n";
    return 2;
  }
  out << (wasRunning ? "SCAN's ClamAV daemon stopped.\n" : "SCAN's ClamAV daemon was not running.\n");
  return 0;
}

}  // namespace qel::scan
