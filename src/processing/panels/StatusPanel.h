// The processing run on the main screen: the progress panel's values and
// the status line, the signal at each archive and before the comment step,
// the one-second pause and the Escape test between archives.
#pragma once

#include "processing/engine/RunObserver.h"
#include "screens/MainRegions.h"
#include "state/App.h"

namespace qel {

class StatusPanel : public RunObserver {
 public:
  explicit StatusPanel(App& app) : app_(app) {}

  void runStarting(const RunPlan& plan) override;
  void fileStarting(std::size_t index, const std::string& name) override;
  void stepStarting(RunStep step) override;
  void stepEnded(RunStep step, const StepResult& result) override;
  bool stopAfterFile(std::size_t index, bool last) override;

 private:
  void value(ProgressRow row, int fg, const std::string& text);
  void clearField(ProgressRow row);

  App& app_;
  RunPlan plan_;
  // A failed clearing of the comment shows on row 19, which otherwise keeps
  // "None" for the whole run; the next archive puts "None" back.
  bool commentFailureShown_ = false;
};

}  // namespace qel
