// The virus scan and the processing run of an unattended run (qel --batch),
// the scan first: nothing is shown while they work. The observer keeps what became of each
// archive (both PKZIP steps with what PKZIP said, the scan verdict and the
// signatures SCAN named) for the run's report, and stops the run, between
// programs, once a stop has been asked for.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "processing/engine/RunObserver.h"
#include "processing/engine/ScanObserver.h"

namespace qel {

struct ArchiveOutcome {
  enum class Scan { Off, NotReached, Clean, Infected, NotScanned };

  bool processed = false;  // both PKZIP steps ran
  RunStep authenticity = RunStep::Authenticity;
  StepResult authenticityResult;
  RunStep comment = RunStep::CommentCleared;
  StepResult commentResult;
  Scan scan = Scan::Off;
  std::vector<std::string> signatures;  // what SCAN found, in its order
  std::string scanReason;               // why it was not scanned

  bool stepsSucceeded() const { return processed && authenticityResult.succeeded() && commentResult.succeeded(); }
};

class BatchObserver : public RunObserver, public ScanObserver {
 public:
  // count archives, numbered from 0; stopRequested is asked between
  // programs, and cause names the stop in QEL.LOG ("by SIGTERM").
  BatchObserver(std::size_t count, std::function<bool()> stopRequested, std::function<std::string()> cause);

  // The scan will run: an archive it does not reach is "not scanned"
  // rather than "scan off".
  void scanWillFollow();
  // Every archive counts as not scanned, for that reason, without a scan.
  void noneScanned(const std::string& reason);
  // The processing run that follows gets only these archives, in order:
  // its archive i is archive indexes[i].
  void processOnly(std::vector<std::size_t> indexes) { runIndexes_ = std::move(indexes); }
  // Outcome of archive index.
  const ArchiveOutcome& outcome(std::size_t index) const { return outcomes_.at(index); }

  void fileStarting(std::size_t index, const std::string& name) override;
  void stepEnded(RunStep step, const StepResult& result) override;
  bool stopAfterFile(std::size_t index, bool last) override;

  void archiveStarting(std::size_t index, const std::string& name) override;
  void programOutput(std::string_view text) override;
  void programEnded() override;
  void scanEnded(const std::vector<ScanFinding>& findings) override;
  bool stopRequested() override { return stopRequested_(); }

  std::string stopCause() const override { return cause_(); }

 private:
  void outputLine(std::string_view line);
  ArchiveOutcome& current() { return outcomes_.at(current_); }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::vector<ArchiveOutcome> outcomes_;
  std::vector<std::string> names_;       // trimmed, by index
  std::vector<std::size_t> runIndexes_;  // see processOnly; empty: all, in order
  std::function<bool()> stopRequested_;
  std::function<std::string()> cause_;
  std::size_t current_ = kNone;          // the archive a program works on
  std::string partialLine_;  // SCAN's output up to its next line end
};

}  // namespace qel
