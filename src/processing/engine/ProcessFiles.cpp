// The processing run over the chosen archives.
#include "processing/engine/ProcessFiles.h"

#include "processing/engine/CommandLines.h"
#include "processing/steps/ProgramStep.h"

namespace qel {
namespace {

// Runs one step between its start and end reports.
bool runStep(Shell& shell, RunObserver& observer, RunLog& log, RunStep step, const std::string& commandLine) {
  // The observer brackets the program run: the start report goes out before PKZIP is called and
  // the end report gets that call's full result, not only whether it succeeded.
  observer.stepStarting(step);
  const StepResult result = runProgramStep(shell, log, commandLine);
  observer.stepEnded(step, result);
  return result.succeeded();
}

}  // namespace

ProcessResult PROCESSFILES(Shell& shell, std::span<const std::string> names, const ProcessOptions& options,
                           RunObserver& observer, RunLog& log) {
  const std::size_t count = names.size();
  observer.runStarting(RunPlan{options.advertisement, options.comment, options.scanFollows, count});

  ProcessResult result;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& name = names[i];
    observer.fileStarting(i, name);
    const RunStep stamp = options.advertisement ? RunStep::Advertisement : RunStep::Authenticity;
    const RunStep comment = options.comment ? RunStep::Comment : RunStep::CommentCleared;
    bool fileSucceeded = false;
    // Both steps share one PKZIP call. The comment step gets its start and end reports straight
    // after the call has finished, with the same result, so a failed call shows on both rows.
    if (options.oneRewrite) {
      observer.stepStarting(stamp);
      const StepResult both = runProgramStep(shell, log, stampAndCommentCommand(options, name));
      observer.stepEnded(stamp, both);
      observer.stepStarting(comment);
      observer.stepEnded(comment, both);
      fileSucceeded = both.succeeded();
    } else {
      fileSucceeded = runStep(shell, observer, log, stamp, authenticityCommand(options, name));
      // With &= the comment step still runs after a failed stamp step, and the archive fails if
      // either step failed.
      fileSucceeded &= runStep(shell, observer, log, comment, commentCommand(options, name));
    }
    // A failure is counted and logged, and the loop goes on to the next archive.
    if (!fileSucceeded) {
      ++result.failed;
      log.line("FAILED: " + trimmedName(name));
    }
    const bool last = i + 1 == count;
    // The observer is asked after every archive, the last one included, so its pause or key check
    // still happens there. A true on the last archive is ignored, so stopped stays false. With 3
    // names and a stop after index 1, the log reads "Stopped with Escape after 2 of 3 files" under
    // the default cause.
    if (observer.stopAfterFile(i, last) && !last) {
      result.stopped = true;
      log.line("Stopped " + observer.stopCause() + " after " + std::to_string(i + 1) + " of " + std::to_string(count) +
               " files");
      // Returning early skips the "Processed" summary line.
      return result;
    }
  }
  log.line("Processed " + std::to_string(count) + " files, " + std::to_string(result.failed) + " FAILED");
  return result;
}

}  // namespace qel
