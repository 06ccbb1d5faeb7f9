// Reading the engine's values out of the settings' texts.
#include "processing/engine/EngineSettings.h"

#include "processing/engine/CommandLines.h"

namespace qel {

// Each flag is on only for an exact "Yes". The comment path is the program directory and the file
// name joined by plain concatenation, without joinDosPath.
ProcessOptions processOptions(const App& app) {
  const Settings& settings = app.settings;
  ProcessOptions options;
  options.keepDate = isYes(settings.keepDate);
  options.advertisement = isYes(settings.insertAd);
  options.comment = isYes(settings.addComment);
  options.scanFollows = isYes(settings.useScan);
  options.adFilePath = app.AdFilePath;
  options.commentPath = app.programDirectory() + settings.commentFile;
  return options;
}

ScanPlan scanPlan(const Settings& settings) {
  ScanPlan plan;
  plan.allFiles = isYes(settings.scanAll);
  plan.noMemoryCheck = isYes(settings.noMemCheck);
  // The report is on only for the exact text "No".
  plan.report = settings.noReport == "No";
  return plan;
}

// The scratch path goes through joinDosPath, so a root work directory gets one backslash. This
// plan always withdraws marks and leaves reportDirectory empty, so VIRUS.RPT lands in the current
// directory of each SCAN call.
ScanPlan fullScreenScanPlan(const App& app, const std::string& workDir) {
  ScanPlan plan = scanPlan(app.settings);
  plan.scratchPath = joinDosPath(workDir, app.ScratchName);
  plan.withdrawMarks = true;
  return plan;
}

}  // namespace qel
