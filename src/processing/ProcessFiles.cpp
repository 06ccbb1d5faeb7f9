// The processing run over the chosen archives.
#include "processing/ProcessFiles.h"

#include "processing/CommandLines.h"
#include "processing/ProgramStep.h"

namespace qel {
namespace {

// Runs one step between its start and end reports.
bool runStep(App& app, RunObserver& observer, RunLog& log, RunStep step, const std::string& commandLine) {
  // The observer hears of the step before the program starts and gets its result after it ends.
  // The returned flag is the result's own success test.
  observer.stepStarting(step);
  const StepResult result = runProgramStep(app.shell, log, commandLine);
  observer.stepEnded(step, result);
  return result.succeeded();
}

}  // namespace

int PROCESSFILES(App& app, ZipList::Slots& names, int count, RunObserver& observer, RunLog& log) {
  const Settings& settings = app.settings;
  // The plan is built once from three yes/no settings and the count, and goes to the observer
  // before any archive is touched.
  const RunPlan plan{isYes(settings.insertAd), isYes(settings.addComment), isYes(settings.useScan), count};
  observer.runStarting(plan);

  int failed = 0;
  const int limit = count;
  // Names are read from slot 1 to slot count inclusive, so slot 0 is never used. A count of 0 runs
  // no archive and logs only the summary line.
  for (int i = 1; i <= limit; ++i) {
    const std::string& name = names[i];
    observer.fileStarting(i, name);
    // The command depends only on the settings. The advertisement flag only chooses which step
    // kind the observer is told about.
    bool fileSucceeded = runStep(app, observer, log, plan.advertisement ? RunStep::Advertisement : RunStep::Authenticity,
                                 authenticityCommand(settings, name, app.AdFilePath));
    // Formed afresh for each archive, as the settings may name it anew.
    const std::string commentPath = app.programDirectory() + settings.commentFile;
    // The non-short-circuit &= runs the comment step even after a failed authenticity step. The
    // archive counts as failed if either step failed.
    fileSucceeded &= runStep(app, observer, log, plan.comment ? RunStep::Comment : RunStep::CommentCleared,
                             commentCommand(settings, name, commentPath));
    if (!fileSucceeded) {
      ++failed;
      log.line("FAILED: " + trimmedName(name));
    }
    const bool last = i == count;
    // The observer is asked after every archive, the last one too, but a stop on the last one is
    // ignored so the normal summary is logged. A stop after 3 of 10 logs "Stopped <cause> after 3
    // of 10 files" and returns the failures so far, with no summary line.
    if (observer.stopAfterFile(i, last) && !last) {
      app.AbortFlag = "Y";
      log.line("Stopped " + observer.stopCause() + " after " + std::to_string(i) + " of " + std::to_string(count) + " files");
      return failed;
    }
  }
  log.line("Processed " + std::to_string(count) + " files, " + std::to_string(failed) + " FAILED");
  return failed;
}

}  // namespace qel
