// Lines and JSON objects of the unattended run.
#include "batch/report/BatchReport.h"

#include <algorithm>

#include "batch/report/JsonText.h"

namespace qel {
namespace {

using Scan = ArchiveOutcome::Scan;

// The width a report line aims at, description included.
constexpr std::size_t kLineColumns = 79;
// A description keeps at least this many columns even on a line that is already full, so such a
// line runs past kLineColumns.
constexpr std::size_t kLeastDescription = 20;

bool withAd(const ArchiveOutcome& outcome) { return outcome.authenticity == RunStep::Advertisement; }
bool commentSet(const ArchiveOutcome& outcome) { return outcome.comment == RunStep::Comment; }

std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& piece : texts) text += (text.empty() ? "" : ", ") + piece;
  return text;
}

// Code points are counted by skipping UTF-8 continuation bytes (10xxxxxx): "é", two bytes, counts
// as one column.
std::size_t columnsOf(std::string_view utf8Text) {
  std::size_t columns = 0;
  for (const char ch : utf8Text) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
  return columns;
}

// The ad is named with the stamp's result: a failed stamp on the ad step says that no ad was
// added.
std::string stampText(const ArchiveOutcome& outcome) {
  if (outcome.authenticityResult.succeeded()) return withAd(outcome) ? "stamped, ad added" : "stamped";
  return withAd(outcome) ? "stamp FAILED (no ad added)" : "stamp FAILED";
}

std::string commentText(const ArchiveOutcome& outcome) {
  if (!outcome.commentResult.succeeded()) return "comment FAILED";
  return commentSet(outcome) ? "comment set" : "comment cleared";
}

// An archive the scan never reached has no reason of its own, so "scan stopped" stands for it.
std::string scanReason(const ArchiveOutcome& outcome) {
  return outcome.scan == Scan::NotReached ? "scan stopped" : outcome.scanReason;
}

std::string scanText(const ArchiveOutcome& outcome) {
  switch (outcome.scan) {
    case Scan::Off: return "scan off";
    case Scan::Clean: return "clean";
    case Scan::Infected:
      return outcome.signatures.empty() ? "INFECTED" : "INFECTED (" + joined(outcome.signatures) + ")";
    case Scan::NotReached:
    case Scan::NotScanned: break;
  }
  return "NOT SCANNED (" + scanReason(outcome) + ")";
}

// The JSON word merges NotReached and NotScanned; scan_error then carries the reason, with "scan
// stopped" for NotReached.
const char* scanWord(Scan scan) {
  switch (scan) {
    case Scan::Off: return "off";
    case Scan::Clean: return "clean";
    case Scan::Infected: return "infected";
    case Scan::NotReached:
    case Scan::NotScanned: break;
  }
  return "not scanned";
}

// ,"name":"value"
std::string field(const char* name, const std::string& value) { return std::string(",\"") + name + "\":" + jsonString(value); }

}  // namespace

// A path problem gives 2, then an infection gives 1 even when the steps failed, then any failed
// step or missing scan gives 2; a scan that is off still gives 0 when both steps succeeded.
int archiveStatus(const ArchiveReport& report) {
  if (!report.problem.empty()) return 2;
  const ArchiveOutcome& outcome = report.outcome;
  if (outcome.scan == Scan::Infected) return 1;
  if (!outcome.stepsSucceeded() || outcome.scan == Scan::NotScanned || outcome.scan == Scan::NotReached) return 2;
  return 0;
}

std::string reportLine(const ArchiveReport& report) {
  std::string line = oneLine(validUtf8(report.hostPath)) + ": ";
  // A path problem ends the line at once, with neither stamp nor scan text.
  if (!report.problem.empty()) return line + "NOT PROCESSED (" + oneLine(report.problem) + ")";
  const ArchiveOutcome& outcome = report.outcome;
  // A withheld archive names only its scan verdict and what became of the quarantine move, not the
  // PKZIP steps.
  if (report.withheld) {
    line += oneLine(scanText(outcome)) + ", not stamped";
    if (!report.quarantinedTo.empty()) line += ", moved to " + oneLine(validUtf8(report.quarantinedTo));
    if (!report.quarantineError.empty()) line += ", NOT moved to quarantine";
    return line;
  }
  line += oneLine(stampText(outcome) + ", " + commentText(outcome) + ", " + scanText(outcome));
  if (report.description.text) {
    // The 3 is the width of the " | " separator.
    const std::size_t used = columnsOf(line) + 3;
    // A line of 70 columns has used 73, leaving 6, which is raised to 20; a line of 40 columns
    // leaves 36; a line of 76 or more gets 20.
    const std::size_t room = used < kLineColumns ? std::max(kLineColumns - used, kLeastDescription) : kLeastDescription;
    const std::string first = descriptionFirstLine(*report.description.text, room);
    // An empty first line adds no separator.
    if (!first.empty()) line += " | " + first;
  }
  return line;
}

std::string reportJson(const ArchiveReport& report) {
  std::string json = "{\"path\":" + jsonString(report.hostPath);
  if (!report.dosPath.empty()) json += field("dos_path", report.dosPath);
  json += ",\"status\":" + std::to_string(archiveStatus(report));
  // "processed" is true only with no problem and not withheld, whatever the steps' results.
  json += std::string(",\"processed\":") + (report.problem.empty() && !report.withheld ? "true" : "false");
  if (!report.notices.empty()) {
    json += ",\"notices\":[";
    for (std::size_t i = 0; i < report.notices.size(); ++i) json += (i == 0 ? "" : ",") + jsonString(report.notices[i]);
    json += "]";
  }
  // A path problem gives only path, dos_path, status, processed, notices and error.
  if (!report.problem.empty()) return json + field("error", report.problem) + "}";
  const ArchiveOutcome& outcome = report.outcome;
  if (report.withheld) {
    // A withheld archive reports stamp and comment as "withheld" and no advertisement.
    json += field("stamp", "withheld") + ",\"advertisement\":false" + field("comment", "withheld");
  } else {
    json += field("stamp", outcome.authenticityResult.succeeded() ? "completed" : "failed");
    json += std::string(",\"advertisement\":") + (withAd(outcome) ? "true" : "false");
    if (!outcome.authenticityResult.succeeded()) json += field("stamp_error", outcome.authenticityResult.reason());
    json += field("comment", outcome.commentResult.succeeded() ? (commentSet(outcome) ? "set" : "cleared") : "failed");
    if (!outcome.commentResult.succeeded()) json += field("comment_error", outcome.commentResult.reason());
  }
  // scan and findings follow for both withheld and processed archives; findings is [] when SCAN
  // named nothing.
  json += field("scan", scanWord(outcome.scan));
  json += ",\"findings\":[";
  for (std::size_t i = 0; i < outcome.signatures.size(); ++i) json += (i == 0 ? "" : ",") + jsonString(outcome.signatures[i]);
  json += "]";
  if (outcome.scan == Scan::NotScanned || outcome.scan == Scan::NotReached) json += field("scan_error", scanReason(outcome));
  if (!report.quarantinedTo.empty()) json += field("quarantine", report.quarantinedTo);
  if (!report.quarantineError.empty()) json += field("quarantine_error", report.quarantineError);
  if (report.description.text) json += field("description", descriptionUtf8(*report.description.text));
  if (!report.description.problem.empty()) json += field("description_error", report.description.problem);
  return json + "}";
}

std::string reportErrors(const ArchiveReport& report) {
  const std::string prefix = "qel: " + oneLine(validUtf8(report.hostPath)) + ": ";
  // An archive left unprocessed by a stop prints nothing here; the stop is reported once for the
  // whole run.
  if (!report.problem.empty()) return report.stopped ? "" : prefix + oneLine(report.problem) + "\n";
  std::string text;
  const ArchiveOutcome& outcome = report.outcome;
  std::string said;  // one PKZIP call may have done both steps: its words once
  // With only two steps, comparing each line with the previous one is enough to drop the repeat;
  // two different reasons both appear.
  for (const StepResult* step : {&outcome.authenticityResult, &outcome.commentResult}) {
    if (step->succeeded()) continue;
    const std::string line = prefix + oneLine(step->reason()) + "\n";
    if (line != said) text += line;
    said = line;
  }
  // The test signatures are named once for the whole run, not per archive.
  if ((outcome.scan == Scan::NotScanned || outcome.scan == Scan::NotReached) && !report.stopped &&
      scanReason(outcome) != kOnlyTestSignatures) {
    // A stopped archive's missing scan is left out here as well.
    text += prefix + "not scanned: " + oneLine(scanReason(outcome)) + "\n";
  }
  if (!report.quarantineError.empty()) text += prefix + oneLine(report.quarantineError) + "\n";
  if (!report.description.problem.empty()) text += prefix + oneLine(report.description.problem) + "\n";
  return text;
}

}  // namespace qel
