// Keeping each archive's outcome in an unattended run.
#include "batch/report/BatchObserver.h"

#include <algorithm>

#include "processing/engine/CommandLines.h"

namespace qel {
namespace {

// What SCAN writes after a file's path when it finds something:
// "C:\...\GAME.EXE  Found: <signature>".
constexpr std::string_view kFound = "  Found: ";

}  // namespace

// outcomes_ and names_ both hold count entries, indexed by archive number; at() throws for any
// other index.
BatchObserver::BatchObserver(std::size_t count, std::function<bool()> stopRequested, std::function<std::string()> cause)
    : outcomes_(count),
      names_(count),
      stopRequested_(std::move(stopRequested)),
      cause_(std::move(cause)) {}

// Every archive starts as NotReached; archiveStarting raises it to Clean once the scan reaches it.
void BatchObserver::scanWillFollow() {
  for (ArchiveOutcome& outcome : outcomes_) outcome.scan = ArchiveOutcome::Scan::NotReached;
}

void BatchObserver::noneScanned(const std::string& reason) {
  for (ArchiveOutcome& outcome : outcomes_) {
    outcome.scan = ArchiveOutcome::Scan::NotScanned;
    outcome.scanReason = reason;
  }
}

// While processOnly is in force, the run's index is mapped: after processOnly({0, 2}), file 1 is
// archive 2.
void BatchObserver::fileStarting(std::size_t index, const std::string& name) {
  current_ = runIndexes_.empty() ? index : runIndexes_.at(index);
  names_.at(current_) = trimmedName(name);
}

// Either stamp step fills the authenticity part; any other step counts as the comment step, and
// only that step marks the archive processed.
void BatchObserver::stepEnded(RunStep step, const StepResult& result) {
  ArchiveOutcome& outcome = current();
  if (step == RunStep::Advertisement || step == RunStep::Authenticity) {
    outcome.authenticity = step;
    outcome.authenticityResult = result;
  } else {
    outcome.comment = step;
    outcome.commentResult = result;
    outcome.processed = true;
  }
}

bool BatchObserver::stopAfterFile(std::size_t, bool) { return stopRequested_(); }

void BatchObserver::archiveStarting(std::size_t index, const std::string& name) {
  current_ = index;
  names_.at(index) = trimmedName(name);
  current().scan = ArchiveOutcome::Scan::Clean;  // until a finding says otherwise
}

// Lines end at either \n or \r, so "\r\n" also yields an empty line, which outputLine ignores.
void BatchObserver::programOutput(std::string_view text) {
  for (const char ch : text) {
    if (ch == '\n' || ch == '\r') {
      outputLine(partialLine_);
      partialLine_.clear();
    } else {
      partialLine_ += ch;
    }
  }
}

// Whatever follows the last line end is handled here and cleared, so it cannot run into the next
// program's output.
void BatchObserver::programEnded() {
  outputLine(partialLine_);
  partialLine_.clear();
}

void BatchObserver::outputLine(std::string_view line) {
  const std::size_t found = line.find(kFound);
  // Output that comes before any archive has started has no outcome to go to.
  if (found == std::string_view::npos || current_ == kNone) return;
  std::string signature(line.substr(found + kFound.size()));
  // Trailing spaces are removed; for an all-space signature, find_last_not_of gives npos, npos + 1
  // wraps to 0, and the empty result is dropped below.
  signature.erase(signature.find_last_not_of(' ') + 1);
  std::vector<std::string>& signatures = current().signatures;
  if (!signature.empty() && std::find(signatures.begin(), signatures.end(), signature) == signatures.end()) {
    signatures.push_back(signature);
  }
}

// A finding applies to every archive whose trimmed name matches, except those the scan never
// reached. Infected always wins: a later failure keeps it Infected, though the failure's reason is
// still stored.
void BatchObserver::scanEnded(const std::vector<ScanFinding>& findings) {
  for (const ScanFinding& finding : findings) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] != finding.name || outcomes_[i].scan == ArchiveOutcome::Scan::NotReached) continue;
      ArchiveOutcome& outcome = outcomes_[i];
      if (finding.kind == ScanFinding::Kind::Infected) {
        outcome.scan = ArchiveOutcome::Scan::Infected;
      } else {
        if (outcome.scan != ArchiveOutcome::Scan::Infected) outcome.scan = ArchiveOutcome::Scan::NotScanned;
        outcome.scanReason = finding.reason;
      }
    }
  }
}

}  // namespace qel
