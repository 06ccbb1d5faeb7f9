// Panel writes of the processing run.
#include "processing/panels/StatusPanel.h"

#include <string>

#include "screens/MainRegions.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/screen/Screen.h"

namespace qel {
namespace {

constexpr int kWorking = LightRed + 16;  // blinking

}  // namespace

void StatusPanel::value(ProgressRow row, int fg, const std::string& text) { showProgress(app_.console, row, fg, text); }

void StatusPanel::clearField(ProgressRow row) { clearProgress(app_.console, row); }

void StatusPanel::runStarting(const RunPlan& plan) {
  // The plan is kept because fileStarting must know which rows hold a fixed "None" and must not be
  // cleared.
  plan_ = plan;
  Console& console = app_.console;
  showStatus(console, "Processing files");
  showAbortMark(console);
  value(ProgressRow::Scan, LightRed, plan.scan ? "Active" : "Inactive");
  // Rows for steps that are off get "None" once, at run start. The per-file clearing skips them,
  // so the "None" stays for the whole run.
  if (!plan.comment) value(ProgressRow::Comment, LightRed, "None");
  if (!plan.advertisement) value(ProgressRow::Advertisement, LightRed, "None");
}

void StatusPanel::fileStarting(std::size_t, const std::string& name) {
  Console& console = app_.console;
  ALERTSOUND(console, app_.settings.sound);
  console.moveCursor(console.cursor().row, console.cursor().column, false);
  // Twelve blanks are written before the name, which is twelve characters in the list.
  value(ProgressRow::CurrentFile, Yellow, std::string(12, ' '));
  if (plan_.advertisement) clearField(ProgressRow::Advertisement);
  clearField(ProgressRow::Authenticity);
  if (plan_.comment) clearField(ProgressRow::Comment);
  // A failed comment clear has put "FAILED" into the Comment row, which otherwise reads "None".
  // The "None" is put back before the next archive.
  if (commentFailureShown_) {
    clearField(ProgressRow::Comment);
    value(ProgressRow::Comment, LightRed, "None");
    commentFailureShown_ = false;
  }
  value(ProgressRow::CurrentFile, Yellow, name);
}

void StatusPanel::stepStarting(RunStep step) {
  switch (step) {
    case RunStep::Advertisement:
      value(ProgressRow::Advertisement, kWorking, "Working");
      break;
    case RunStep::Authenticity:
      value(ProgressRow::Authenticity, kWorking, "Working");
      break;
    case RunStep::Comment:
      value(ProgressRow::Comment, kWorking, "Working");
      ALERTSOUND(app_.console, app_.settings.sound);
      break;
    // A cleared comment shows nothing while it runs, so its row keeps "None".
    case RunStep::CommentCleared:
      break;
  }
}

void StatusPanel::stepEnded(RunStep step, const StepResult& result) {
  const bool succeeded = result.succeeded();
  // "FAILED" is shorter than the "Working" it replaces.
  const auto show = [&](ProgressRow row) {
    if (!succeeded) clearField(row);
    value(row, LightRed, succeeded ? "Completed" : "FAILED");
  };
  switch (step) {
    case RunStep::Advertisement:
      show(ProgressRow::Advertisement);  // the advertisement command stamps the archive too
      show(ProgressRow::Authenticity);
      break;
    case RunStep::Authenticity:
      show(ProgressRow::Authenticity);
      break;
    case RunStep::Comment:
      show(ProgressRow::Comment);
      break;
    // A successful clear changes nothing; only a failure is shown, and it is undone at the next
    // archive.
    case RunStep::CommentCleared:
      if (!succeeded) {
        show(ProgressRow::Comment);
        commentFailureShown_ = true;
      }
      break;
  }
}

bool StatusPanel::stopAfterFile(std::size_t, bool last) {
  Console& console = app_.console;
  // With the delay setting on, every archive, the last one included, is followed by a one-second
  // pause.
  if (isYes(app_.settings.delay)) console.pause(1);
  // Only the first waiting key is looked at, and only its code: an
  // extended key with scan code 27 stops the run as well.
  int code = 0;
  int kind = 0;
  KEYPEEK(console, code, kind);
  // Only kind 1 or 2 with code 27 stops the run, and never on the last archive. In every other
  // case the key stays in the buffer, so an Escape pressed during the last archive is not flushed
  // here.
  if (last || (kind != 1 && kind != 2) || code != 27) return false;
  // The Escape is flushed only when it stops the run, so it is not read again later.
  KEYFLUSH(console);
  return true;
}

}  // namespace qel
