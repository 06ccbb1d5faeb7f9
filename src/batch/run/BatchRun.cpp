// Grouping the archives by directory and running the engine over each group.
#include "batch/run/BatchRun.h"

#include <utility>

#include "batch/report/BatchReport.h"
#include "batch/archives/Quarantine.h"
#include "processing/identity/BoardIdentity.h"
#include "processing/engine/CommandLines.h"
#include "processing/engine/EngineSettings.h"
#include "processing/engine/ProcessFiles.h"
#include "processing/steps/RunLog.h"
#include "processing/engine/VirusScan.h"
#include "toolkit/dos/DosFs.h"

namespace qel {
namespace {

// Archives from..to-1 of the list: the processable ones all lie in one
// directory, at most a ZIP list's worth; unprocessable ones in between are
// reported in their place.
struct Group {
  std::size_t from = 0;
  std::size_t to = 0;
  std::string directory;
};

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

  // Said with the next archive reported.
  void addNotices(const std::vector<std::string>& notices) { notices_.insert(notices_.end(), notices.begin(), notices.end()); }
  // Said once per run, on standard error and with the next archive.
  void logUnwritable(const std::string& notice) {
    if (std::exchange(logUnwritableSaid_, true)) return;
    *setup_.err << "qel: " << notice << '\n' << std::flush;
    notices_.push_back(notice);
  }

  void report(ArchiveReport report) {
    report.notices = std::exchange(notices_, {});
    *setup_.out << (setup_.json ? reportJson(report) : reportLine(report)) << '\n' << std::flush;
    *setup_.err << reportErrors(report) << std::flush;
    const int status = archiveStatus(report);
    if (status == 1) infected_ = true;
    if (status == 2) failed_ = true;
  }
  int status() const { return infected_ ? 1 : failed_ ? 2 : 0; }

 private:
  const BatchRunSetup& setup_;
  std::vector<std::string> notices_;
  bool logUnwritableSaid_ = false;
  bool infected_ = false;
  bool failed_ = false;
};

ArchiveReport reportOf(const BatchArchive& archive, std::string problem) {
  ArchiveReport report;
  report.hostPath = archive.hostPath;
  if (!archive.directory.empty()) {
    report.dosPath = archive.directory + (archive.directory.back() == '\\' ? "" : "\\") +
                     archive.name.substr(0, archive.name.find(' '));
  }
  report.problem = std::move(problem);
  return report;
}

// Whether an archive goes into quarantine: found infected, or withheld
// because it could not be unpacked or scanned; a scan cut short by a stop
// says nothing against an archive.
bool quarantined(const ArchiveOutcome& outcome, bool stopped) {
  if (outcome.processed) return false;
  return outcome.scan == ArchiveOutcome::Scan::Infected || (outcome.scan == ArchiveOutcome::Scan::NotScanned && !stopped);
}

// The archives of one directory on their way through the engine, in
// QEL.LOG's one block: the scan, the stamps, the quarantine.
struct GroupRun {
  App& app;
  const BatchRunSetup& setup;
  const std::vector<const BatchArchive*>& members;
  BatchObserver& observer;
  RunLog& log;
  std::vector<std::string> names;  // the members' names as a ZIP list holds them

  void scan() {
    if (!setup.scan) return;
    observer.scanWillFollow();
    if (setup.testSignaturesOnly) {
      observer.noneScanned(kOnlyTestSignatures);
      log.line(std::string("Not scanned: ") + kOnlyTestSignatures);
    } else if (!setup.stopRequested()) {
      ScanPlan plan = scanPlan(app.settings);
      plan.scratchPath = setup.scratchPath;
      plan.reportDirectory = setup.reportDirectory;
      VIRUSSCAN(app.fs, app.shell, names, plan, observer, log);
    }
  }

  // Only what the scan found clean is stamped (everything, with the scan off).
  void stampClean(Reporter& reporter) {
    std::vector<std::size_t> clean;
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (setup.scan && observer.outcome(i).scan != ArchiveOutcome::Scan::Clean) continue;
      clean.push_back(i);
      chosen.push_back(names[i]);
    }
    if (clean.empty() || setup.stopRequested()) return;
    if (setup.beforeFirstStamp) reporter.addNotices(setup.beforeFirstStamp(log));
    observer.processOnly(std::move(clean));
    PROCESSFILES(app.shell, chosen, processOptions(app), observer, log);
  }

  // Where each archive went, by member.
  std::vector<QuarantineMove> quarantine() {
    std::vector<QuarantineMove> moves(members.size());
    if (setup.quarantine.empty()) return moves;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (!quarantined(observer.outcome(i), setup.stopRequested())) continue;
      moves[i] = moveToQuarantine(members[i]->hostPath, setup.quarantine);
      log.line(trimmedName(names[i]) + (moves[i].problem.empty() ? " moved to quarantine: " + moves[i].movedTo.string()
                                                                 : " NOT moved to quarantine: " + moves[i].problem));
    }
    return moves;
  }
};

void runGroup(App& app, const std::vector<BatchArchive>& archives, const Group& group, const BatchRunSetup& setup,
              Reporter& reporter) {
  std::vector<const BatchArchive*> members;
  for (std::size_t i = group.from; i < group.to; ++i) {
    if (archives[i].problem.empty()) members.push_back(&archives[i]);
  }
  const std::size_t count = members.size();
  BatchObserver observer(count, setup.stopRequested, setup.stopCause);
  std::string groupProblem;
  if (count > 0 && setup.stopRequested()) {
    groupProblem = "stopped " + setup.stopCause();
  } else if (count > 0) {
    int error = 0;
    CHANGEDIR(app.fs, group.directory, error);
    if (error != 0) groupProblem = "its directory cannot be entered";
  }
  std::vector<QuarantineMove> moves(members.size());
  if (count > 0 && groupProblem.empty()) {
    RunLog log(app.fs, app.programDirectory() + "QEL.LOG", localTimeStamp(), GETDIR(app.fs, ""), "processing run",
               RunLog::Writes::WholeBlock);
    GroupRun run{app, setup, members, observer, log, {}};
    for (const BatchArchive* member : members) run.names.push_back(member->name);
    run.scan();
    run.stampClean(reporter);
    moves = run.quarantine();
    log.finish();
    if (!log.healthy()) reporter.logUnwritable(logNotice(app).text());
  }
  std::size_t index = 0;  // among the members
  for (std::size_t i = group.from; i < group.to; ++i) {
    const BatchArchive& archive = archives[i];
    if (!archive.problem.empty()) {
      reporter.report(reportOf(archive, archive.problem));
      continue;
    }
    const std::size_t member = index++;
    if (!groupProblem.empty()) {
      ArchiveReport report = reportOf(archive, groupProblem);
      report.stopped = setup.stopRequested();
      reporter.report(report);
      continue;
    }
    const ArchiveOutcome& outcome = observer.outcome(member);
    const bool withheld = outcome.scan == ArchiveOutcome::Scan::Infected || outcome.scan == ArchiveOutcome::Scan::NotScanned;
    ArchiveReport report = reportOf(archive, outcome.processed || withheld ? "" : "stopped " + setup.stopCause());
    report.outcome = outcome;
    report.stopped = setup.stopRequested();
    report.withheld = withheld && !outcome.processed;
    if (outcome.processed) report.description = readDescription(archive.hostPath);
    report.quarantinedTo = moves[member].movedTo.string();
    report.quarantineError = moves[member].problem;
    reporter.report(report);
  }
}

}  // namespace

int runBatch(App& app, const std::vector<BatchArchive>& archives, const BatchRunSetup& setup) {
  Reporter reporter(setup);
  for (std::size_t from = 0; from < archives.size();) {
    const Group group = nextGroup(archives, from);
    runGroup(app, archives, group, setup, reporter);
    from = group.to;
  }
  return reporter.status();
}

}  // namespace qel
