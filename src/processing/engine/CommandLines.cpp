// Command lines of the processing run and the virus scan.
#include "processing/engine/CommandLines.h"

#include "processing/engine/ProcessFiles.h"
#include "processing/engine/VirusScan.h"

namespace qel {

// Cuts only trailing spaces; an empty or all-blank name gives an empty string.
std::string trimmedName(const std::string& name) {
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

// Drops the name's leading backslash only when the directory ends in one, so a drive root like
// "C:\" gets one separator.
std::string joinDosPath(const std::string& directory, const std::string& backslashName) {
  if (!directory.empty() && directory.back() == '\\' && !backslashName.empty() && backslashName.front() == '\\') {
    return directory + backslashName.substr(1);
  }
  return directory + backslashName;
}

// Takes the parsed flag, unlike the version that reads the settings' text.
std::string pkzipBase(bool keepDate) { return keepDate ? "PKZIP -!k" : "PKZIP -!"; }

std::string authenticityCommand(const ProcessOptions& options, const std::string& name) {
  const std::string base = pkzipBase(options.keepDate);
  // The option letter joins the base directly; the ad file path from the options is appended
  // untrimmed.
  if (options.advertisement) return base + "a " + trimmedName(name) + " " + options.adFilePath + " > NUL";
  return base + "d " + trimmedName(name) + " QEL.PRO > NUL";
}

std::string commentCommand(const ProcessOptions& options, const std::string& name) {
  const std::string base = pkzipBase(options.keepDate);
  if (options.comment) return base + "z " + trimmedName(name) + " < " + options.commentPath + " > NUL";
  return base + "z " + trimmedName(name) + " < NUL" + " > NUL";
}

// Puts both changes into one PKZIP call: with advertisement and comment off this gives "PKZIP -!dz
// GAME.ZIP QEL.PRO < NUL > NUL". With both on it gives "PKZIP -!az GAME.ZIP <adFilePath> <
// <commentPath> > NUL".
std::string stampAndCommentCommand(const ProcessOptions& options, const std::string& name) {
  const std::string base = pkzipBase(options.keepDate);
  const std::string change = options.advertisement ? "az " + trimmedName(name) + " " + options.adFilePath
                                                   : "dz " + trimmedName(name) + " QEL.PRO";
  return base + change + " < " + (options.comment ? options.commentPath : std::string("NUL")) + " > NUL";
}

// Uses neither the "-!" base nor the keep-date choice; the k flag is always given.
std::string withdrawMarkCommand(const std::string& name) { return "PKZIP -kw " + trimmedName(name) + " > NUL"; }

std::string unpackCommand(const std::string& name, const std::string& scratchPath) {
  // The trimmed archive name comes first and the scratch path follows it as PKUNZIP's target.
  return "PKUNZIP -dq " + trimmedName(name) + " " + scratchPath + " > NUL";
}

// The switches come from the plan's parsed flags, added in the fixed order /A, /NOMEM, /REPORT.
std::string scanCommand(const ScanPlan& plan, const std::string& directory, const std::string& reportPath) {
  std::string line = "SCAN " + directory + " /NOPAUSE /NOBREAK";
  if (plan.allFiles) line += " /A ";
  if (plan.noMemoryCheck) line += " /NOMEM ";
  if (plan.report) line += " /REPORT " + reportPath;
  return line;
}

}  // namespace qel
