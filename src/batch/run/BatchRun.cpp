// Grouping the archives by directory and running the engine over each group.
#include "batch/run/BatchRun.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

#include "batch/report/BatchReport.h"
#include "batch/archives/Quarantine.h"
#include "batch/report/BatchObserver.h"
#include "batch/run/Lanes.h"
#include "processing/identity/BoardIdentity.h"
#include "processing/engine/CommandLines.h"
#include "processing/engine/EngineSettings.h"
#include "processing/engine/ProcessFiles.h"
#include "processing/steps/RunLog.h"
#include "processing/engine/VirusScan.h"
#include "processing/steps/VirusReport.h"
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

// The lane setup says, or the one lane of the run itself.
std::vector<BatchLane> lanesOf(App& app, const BatchRunSetup& setup) {
  if (!setup.lanes.empty()) return setup.lanes;
  return {BatchLane{&app.shell, setup.scratchPath, setup.reportDirectory, {}}};
}

// What SCAN wrote into a lane's VIRUS.RPT, moved out of it.
std::string takeReport(const std::filesystem::path& reportFile) {
  if (reportFile.empty()) return {};
  std::ifstream in(reportFile, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::error_code ignored;
  std::filesystem::remove(reportFile, ignored);
  return text;
}

// One archive's part of a phase run on several lanes: its observer, its
// lines for QEL.LOG and its blocks for VIRUS.RPT, joined to the group's in
// the archives' order once the phase has ended.
struct LaneTurn {
  explicit LaneTurn(const BatchRunSetup& setup) : observer(1, setup.stopRequested, setup.stopCause) {}
  BatchObserver observer;
  RunLog log = RunLog::keptForOwner();
  std::string reportText;
};

// The archives of one directory on their way through the engine, in
// QEL.LOG's one block: the scan, the stamps, the quarantine. On one lane
// the engine takes them all at once, as command 1 does; on several, each
// archive is a turn of its own on the next free lane, scans beside scans
// and stamps beside stamps.
struct GroupRun {
  App& app;
  const BatchRunSetup& setup;
  const std::vector<const BatchArchive*>& members;
  RunLog& log;
  std::vector<std::string> names;  // the members' names as a ZIP list holds them
  std::vector<BatchLane> lanes;
  std::vector<ArchiveOutcome> outcomes;

  // Command 1's steps, in one PKZIP call each where the setup asks for it.
  ProcessOptions stampOptions() const {
    ProcessOptions options = processOptions(app);
    options.oneRewrite = setup.oneRewrite;
    return options;
  }

  bool onLanes() const { return lanes.size() > 1 && members.size() > 1; }

  // On lanes, SCAN reports into the lane's folder, to be joined in order.
  ScanPlan scanPlanOn(const BatchLane& lane) const {
    ScanPlan plan = scanPlan(app.settings);
    plan.scratchPath = lane.scratchPath;
    plan.reportDirectory = onLanes() ? lane.reportDirectory : setup.reportDirectory;
    return plan;
  }

  // Each phase's turns, the archive's outcome kept and its lines joined;
  // a phase a stop cut short says after how many archives, as the engine
  // does ("Virus scan stopped by SIGTERM after 3 of 9 files").
  template <class Work>
  void onEachLane(const std::vector<std::size_t>& chosen, const std::string& stoppedWords, Work work) {
    std::vector<std::optional<LaneTurn>> turns(chosen.size());
    runOnLanes(
        chosen.size(), lanes.size(),
        [&](std::size_t turn, std::size_t lane) {
          turns[turn].emplace(setup);
          work(chosen[turn], lanes[lane], *turns[turn]);
        },
        setup.stopRequested);
    const std::string reportPath = joinDosPath(setup.reportDirectory, "\\VIRUS.RPT");
    std::size_t taken = 0;
    for (std::optional<LaneTurn>& turn : turns) {
      if (!turn) continue;
      ++taken;
      log.lines(turn->log.taken());
      if (!turn->reportText.empty()) appendToReport(app.fs, reportPath, turn->reportText);
    }
    if (taken < chosen.size()) {
      log.line(stoppedWords + " " + setup.stopCause() + " after " + std::to_string(taken) + " of " +
               std::to_string(chosen.size()) + " files");
    }
  }

  void scan() {
    outcomes.assign(members.size(), ArchiveOutcome{});
    if (!setup.scan) return;
    for (ArchiveOutcome& outcome : outcomes) outcome.scan = ArchiveOutcome::Scan::NotReached;
    if (setup.testSignaturesOnly) {
      for (ArchiveOutcome& outcome : outcomes) {
        outcome.scan = ArchiveOutcome::Scan::NotScanned;
        outcome.scanReason = kOnlyTestSignatures;
      }
      log.line(std::string("Not scanned: ") + kOnlyTestSignatures);
      return;
    }
    if (setup.stopRequested()) return;
    if (!onLanes()) {
      BatchObserver observer(members.size(), setup.stopRequested, setup.stopCause);
      observer.scanWillFollow();
      VIRUSSCAN(app.fs, *lanes.front().shell, names, scanPlanOn(lanes.front()), observer, log);
      for (std::size_t i = 0; i < members.size(); ++i) outcomes[i] = observer.outcome(i);
      return;
    }
    std::vector<std::size_t> all(members.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    onEachLane(all, "Virus scan stopped", [&](std::size_t index, const BatchLane& lane, LaneTurn& turn) {
      turn.observer.scanWillFollow();
      VIRUSSCAN(app.fs, *lane.shell, std::span<const std::string>(&names[index], 1), scanPlanOn(lane), turn.observer,
                turn.log);
      turn.reportText = takeReport(lane.reportFile);
      outcomes[index] = turn.observer.outcome(0);
    });
  }

  // Only what the scan found clean is stamped (everything, with the scan off).
  void stampClean(Reporter& reporter) {
    std::vector<std::size_t> clean;
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (setup.scan && outcomes[i].scan != ArchiveOutcome::Scan::Clean) continue;
      clean.push_back(i);
      chosen.push_back(names[i]);
    }
    if (clean.empty() || setup.stopRequested()) return;
    if (setup.beforeFirstStamp) reporter.addNotices(setup.beforeFirstStamp(log));
    if (!onLanes()) {
      BatchObserver observer(members.size(), setup.stopRequested, setup.stopCause);
      observer.processOnly(clean);
      PROCESSFILES(*lanes.front().shell, chosen, stampOptions(), observer, log);
      for (const std::size_t i : clean) keepStamp(outcomes[i], observer.outcome(i));
      return;
    }
    onEachLane(clean, "Stopped", [&](std::size_t index, const BatchLane& lane, LaneTurn& turn) {
      PROCESSFILES(*lane.shell, std::span<const std::string>(&names[index], 1), stampOptions(), turn.observer,
                   turn.log);
      keepStamp(outcomes[index], turn.observer.outcome(0));
    });
  }

  // The stamp's part of an outcome, beside what the scan said.
  static void keepStamp(ArchiveOutcome& outcome, const ArchiveOutcome& stamped) {
    outcome.processed = stamped.processed;
    outcome.authenticity = stamped.authenticity;
    outcome.authenticityResult = stamped.authenticityResult;
    outcome.comment = stamped.comment;
    outcome.commentResult = stamped.commentResult;
  }

  // Where each archive went, by member.
  std::vector<QuarantineMove> quarantine() {
    std::vector<QuarantineMove> moves(members.size());
    if (setup.quarantine.empty()) return moves;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (!quarantined(outcomes[i], setup.stopRequested())) continue;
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
  std::string groupProblem;
  if (count > 0 && setup.stopRequested()) {
    groupProblem = "stopped " + setup.stopCause();
  } else if (count > 0) {
    int error = 0;
    CHANGEDIR(app.fs, group.directory, error);
    if (error != 0) groupProblem = "its directory cannot be entered";
  }
  std::vector<QuarantineMove> moves(members.size());
  std::vector<ArchiveOutcome> outcomes;
  if (count > 0 && groupProblem.empty()) {
    RunLog log(app.fs, app.programDirectory() + "QEL.LOG", localTimeStamp(), GETDIR(app.fs, ""), "processing run",
               RunLog::Writes::WholeBlock);
    GroupRun run{app, setup, members, log, {}, lanesOf(app, setup), {}};
    for (const BatchArchive* member : members) run.names.push_back(member->name);
    run.scan();
    run.stampClean(reporter);
    moves = run.quarantine();
    outcomes = std::move(run.outcomes);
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
    const ArchiveOutcome& outcome = outcomes.at(member);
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
