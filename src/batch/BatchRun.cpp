// Grouping the archives by directory and running the engine over each group.
#include "batch/BatchRun.h"

#include "batch/BatchReport.h"
#include "processing/ProcessFiles.h"
#include "processing/RunLog.h"
#include "processing/VirusScan.h"
#include "toolkit/dos/DosFs.h"

namespace qel {
namespace {

// Archives from..to-1 of the list: the processable ones all lie in one
// directory, at most a ZIP list's worth; unprocessable ones in between are
// reported in their place.
struct Group {
  std::size_t from = 0;
  // Exclusive end: the next group starts here.
  std::size_t to = 0;
  std::string directory;
};

// Problem entries are taken into whichever group is open; the first processable archive fixes the
// directory, and the group ends before an archive in another directory or after kCapacity
// processable ones. Given [A in C:\X, bad, B in C:\X, C in C:\Y], the groups are 0..3 and then
// 3..4. A tail of problem entries alone forms a group with no directory.
Group nextGroup(const std::vector<BatchArchive>& archives, std::size_t from) {
  Group group{from, from, {}};
  int count = 0;
  while (group.to < archives.size()) {
    const BatchArchive& archive = archives[group.to];
    if (archive.problem.empty()) {
      if (group.directory.empty()) group.directory = archive.directory;
      if (archive.directory != group.directory || count == ZipList::kCapacity) break;
      ++count;
    }
    ++group.to;
  }
  return group;
}

class Reporter {
 public:
  explicit Reporter(const BatchRunSetup& setup) : setup_(setup) {}

  void report(const ArchiveReport& report) {
    *setup_.out << (setup_.json ? reportJson(report) : reportLine(report)) << '\n' << std::flush;
    *setup_.err << reportErrors(report) << std::flush;
    // Status 1 is infected, 2 is failed, and any other value leaves both flags alone.
    const int status = archiveStatus(report);
    if (status == 1) infected_ = true;
    if (status == 2) failed_ = true;
  }
  // Infection outranks failure, so one failed and one infected archive give 1.
  int status() const { return infected_ ? 1 : failed_ ? 2 : 0; }

 private:
  const BatchRunSetup& setup_;
  bool infected_ = false;
  bool failed_ = false;
};

ArchiveReport reportOf(const BatchArchive& archive, std::string problem) {
  ArchiveReport report;
  report.hostPath = archive.hostPath;
  // A DOS path is given only when the directory is known; problem entries from the collector have
  // none.
  if (!archive.directory.empty()) {
    report.dosPath = archive.directory + (archive.directory.back() == '\\' ? "" : "\\") +
                     archive.name.substr(0, archive.name.find(' '));
  }
  report.problem = std::move(problem);
  return report;
}

void runGroup(App& app, const std::vector<BatchArchive>& archives, const Group& group, const BatchRunSetup& setup,
              Reporter& reporter) {
  std::vector<const BatchArchive*> members;
  for (std::size_t i = group.from; i < group.to; ++i) {
    if (archives[i].problem.empty()) members.push_back(&archives[i]);
  }
  const int count = static_cast<int>(members.size());
  // The observer is built even for a group with no processable archive; it is then never given to
  // the engine.
  BatchObserver observer(count, setup.stopRequested, setup.stopCause);
  std::string groupProblem;
  // A stop requested before the group starts means none of its archives is processed; each gets
  // the stop cause as its problem.
  if (count > 0 && setup.stopRequested()) {
    groupProblem = "stopped " + setup.stopCause();
  } else if (count > 0) {
    int error = 0;
    // PROCESSFILES takes bare names, so the group's directory must be current first.
    CHANGEDIR(app.fs, group.directory, error);
    if (error != 0) groupProblem = "its directory cannot be entered";
  }
  if (count > 0 && groupProblem.empty()) {
    RunLog log(app.fs, app.programDirectory() + "QEL.LOG", localTimeStamp(), GETDIR(app.fs, ""), "processing run",
               RunLog::Writes::WholeBlock);
    ZipList::Slots names;
    // ZipList slots start at 1, so slot i holds member i-1.
    for (int i = 1; i <= count; ++i) names[static_cast<std::size_t>(i)] = members[static_cast<std::size_t>(i - 1)]->name;
    PROCESSFILES(app, names, count, observer, log);
    if (setup.scan) {
      observer.scanWillFollow();
      // As after Escape on the screen, a stopped run is not scanned.
      if (!setup.stopRequested()) scanArchivesInto(app, setup.scratchPath, names, count, observer, log);
    }
  }
  // index counts processable archives only, matching the observer's outcome numbering from 1.
  int index = 0;
  for (std::size_t i = group.from; i < group.to; ++i) {
    const BatchArchive& archive = archives[i];
    if (!archive.problem.empty()) {
      reporter.report(reportOf(archive, archive.problem));
      continue;
    }
    ++index;
    if (!groupProblem.empty()) {
      ArchiveReport report = reportOf(archive, groupProblem);
      report.stopped = setup.stopRequested();
      reporter.report(report);
      continue;
    }
    const ArchiveOutcome& outcome = observer.outcome(index);
    // An archive the engine did not reach is reported as stopped with the stop cause.
    ArchiveReport report = reportOf(archive, outcome.processed ? "" : "stopped " + setup.stopCause());
    report.outcome = outcome;
    report.stopped = setup.stopRequested();
    if (outcome.processed) report.description = readDescription(archive.hostPath);
    reporter.report(report);
  }
}

}  // namespace

int runBatch(App& app, const std::vector<BatchArchive>& archives, const BatchRunSetup& setup) {
  Reporter reporter(setup);
  // Each group starts where the previous one ended, so every archive is reported exactly once, in
  // list order.
  for (std::size_t from = 0; from < archives.size();) {
    const Group group = nextGroup(archives, from);
    runGroup(app, archives, group, setup, reporter);
    from = group.to;
  }
  return reporter.status();
}

}  // namespace qel
