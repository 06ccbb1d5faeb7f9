// What the processing run reports while it works. The run itself never
// draws, sounds or reads keys: the full-screen program's status panel does
// that as an observer, an unattended run reports in its own way.
#pragma once

#include <cstddef>
#include <string>

#include "processing/steps/ProgramStep.h"

namespace qel {

// The two PKZIP calls of one archive, each in the form the settings chose.
enum class RunStep {
  Advertisement,   // authenticity step adding the advertisement file
  Authenticity,    // authenticity step alone (delete of QEL.PRO)
  Comment,         // comment from the comment file
  CommentCleared,  // comment from the null device
};

// What the whole run will do, known before the first archive.
struct RunPlan {
  bool advertisement = false;
  bool comment = false;
  bool scan = false;
  std::size_t count = 0;  // archives in the run
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void runStarting(const RunPlan&) {}
  // index counts from 0 in the run's names; name as the list holds it
  // (12 characters).
  virtual void fileStarting(std::size_t /*index*/, const std::string& /*name*/) {}
  virtual void stepStarting(RunStep) {}
  // The step's program run: its exit status and what it said.
  virtual void stepEnded(RunStep, const StepResult&) {}
  // After each archive's two steps. True stops the run before the next
  // archive; last says that no archive follows.
  virtual bool stopAfterFile(std::size_t /*index*/, bool /*last*/) { return false; }
  // What stopped the run, for QEL.LOG: "Stopped <cause> after i of N files".
  virtual std::string stopCause() const { return "with Escape"; }
};

}  // namespace qel
