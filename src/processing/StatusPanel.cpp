// Panel writes of the processing run.
#include "processing/StatusPanel.h"

#include <string>

#include "toolkit/screen/Primitives.h"
#include "toolkit/screen/Screen.h"

namespace qel {
namespace {

// The panel's values sit on rows 16 to 20, all starting at column 32.
constexpr int kNameRow = 16;
constexpr int kAdRow = 17;
constexpr int kAuthenticityRow = 18;
constexpr int kCommentRow = 19;
constexpr int kScanRow = 20;
constexpr int kValueColumn = 32;
constexpr int kWorking = LightRed + 16;  // blinking

}  // namespace

// Writes over what is there without clearing it first, so a shorter text leaves the tail of a
// longer one visible.
void StatusPanel::value(int row, int fg, const std::string& text) {
  PRINTAT(app_.console, row, kValueColumn, fg, Blue, text);
}

// Writes 18 blanks from one column left of the value column, so columns 31 to 48 are cleared,
// which covers "Completed" and "Working".
void StatusPanel::clearField(int row) { PRINTAT(app_.console, row, kValueColumn - 1, LightRed, Blue, std::string(18, ' ')); }

void StatusPanel::runStarting(const RunPlan& plan) {
  plan_ = plan;
  Console& console = app_.console;
  PRINTAT(console, 22, 11, Yellow, Blue, "Processing files");
  PRINTAT(console, 22, 32, White, Blue, "[ESC to abort]");
  // Rows of steps that are off get "None" once here. fileStarting clears only the rows of steps
  // that run, so "None" stays for the whole run.
  value(kScanRow, LightRed, plan.scan ? "Active" : "Inactive");
  if (!plan.comment) value(kCommentRow, LightRed, "None");
  if (!plan.advertisement) value(kAdRow, LightRed, "None");
}

void StatusPanel::fileStarting(std::size_t, const std::string& name) {
  Console& console = app_.console;
  ALERTSOUND(console, app_.settings.sound);
  console.moveCursor(console.cursor().row, console.cursor().column, false);
  // The name field is blanked to 12 characters, the list's name width, before the new name is
  // written.
  PRINTAT(console, kNameRow, kValueColumn, Yellow, Blue, std::string(12, ' '));
  if (plan_.advertisement) clearField(kAdRow);
  clearField(kAuthenticityRow);
  if (plan_.comment) clearField(kCommentRow);
  // With comments off, only a failed clearing writes the comment row. The next archive puts "None"
  // back, because no other step would.
  if (commentFailureShown_) {
    clearField(kCommentRow);
    value(kCommentRow, LightRed, "None");
    commentFailureShown_ = false;
  }
  PRINTAT(console, kNameRow, kValueColumn, Yellow, Blue, name);
}

void StatusPanel::stepStarting(RunStep step) {
  switch (step) {
    case RunStep::Advertisement:
      value(kAdRow, kWorking, "Working");
      break;
    case RunStep::Authenticity:
      value(kAuthenticityRow, kWorking, "Working");
      break;
    case RunStep::Comment:
      value(kCommentRow, kWorking, "Working");
      ALERTSOUND(app_.console, app_.settings.sound);
      break;
    // Clearing a comment shows nothing while it runs, so the row keeps "None".
    case RunStep::CommentCleared:
      break;
  }
}

void StatusPanel::stepEnded(RunStep step, const StepResult& result) {
  const bool succeeded = result.succeeded();
  // "FAILED" is shorter than the "Working" it replaces.
  const auto show = [&](int row) {
    if (!succeeded) clearField(row);
    value(row, LightRed, succeeded ? "Completed" : "FAILED");
  };
  switch (step) {
    case RunStep::Advertisement:
      show(kAdRow);  // the advertisement command stamps the archive too
      show(kAuthenticityRow);
      break;
    case RunStep::Authenticity:
      show(kAuthenticityRow);
      break;
    case RunStep::Comment:
      show(kCommentRow);
      break;
    case RunStep::CommentCleared:
      // A successful clearing leaves "None" in place; only a failure is shown.
      if (!succeeded) {
        show(kCommentRow);
        commentFailureShown_ = true;
      }
      break;
  }
}

bool StatusPanel::stopAfterFile(std::size_t, bool last) {
  Console& console = app_.console;
  // When the delay setting is "Yes", pause(1) is called before the key check on every archive.
  if (isYes(app_.settings.delay)) console.pause(1);
  // Only the first waiting key is looked at, and only its code: an
  // extended key with scan code 27 stops the run as well.
  int code = 0;
  int kind = 0;
  KEYPEEK(console, code, kind);
  // A stop is never reported on the last archive. The key buffer is flushed only when the run
  // stops, so any other waiting key is left for later reads.
  if (last || (kind != 1 && kind != 2) || code != 27) return false;
  KEYFLUSH(console);
  return true;
}

}  // namespace qel
