// Command lines of the processing run and the virus scan.
#include "processing/CommandLines.h"

namespace qel {

// Only spaces are cut, not tabs. A name that is empty or all blanks has no last non-blank, so
// find_last_not_of gives npos and the result is an empty string.
std::string trimmedName(const std::string& name) {
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

std::string joinDosPath(const std::string& directory, const std::string& backslashName) {
  // The name's leading backslash is dropped only when the directory already ends in one: "C:\" +
  // "\QEL-DIR" gives "C:\QEL-DIR", while "C:\WORK" + "\QEL-DIR" is joined unchanged. An empty
  // directory returns the name as it is.
  if (!directory.empty() && directory.back() == '\\' && !backslashName.empty() && backslashName.front() == '\\') {
    return directory + backslashName.substr(1);
  }
  return directory + backslashName;
}

std::string pkzipBase(const Settings& settings) { return isYes(settings.keepDate) ? "PKZIP -!k" : "PKZIP -!"; }

std::string authenticityCommand(const Settings& settings, const std::string& name, const std::string& adFilePath) {
  const std::string base = pkzipBase(settings);
  // The option letter follows the base with no blank, so this gives "PKZIP -!a GAME.ZIP
  // <adFilePath> > NUL". The ad path is used untrimmed.
  if (isYes(settings.insertAd)) return base + "a " + trimmedName(name) + " " + adFilePath + " > NUL";
  return base + "d " + trimmedName(name) + " QEL.PRO > NUL";
}

std::string commentCommand(const Settings& settings, const std::string& name, const std::string& commentPath) {
  const std::string base = pkzipBase(settings);
  if (isYes(settings.addComment)) return base + "z " + trimmedName(name) + " < " + commentPath + " > NUL";
  // Redirecting standard input from NUL hands the z option an empty comment.
  return base + "z " + trimmedName(name) + " < NUL" + " > NUL";
}

std::string withdrawMarkCommand(const std::string& name) { return "PKZIP -kw " + trimmedName(name) + " > NUL"; }

std::string unpackCommand(const std::string& name, const std::string& scratchPath) {
  return "PKUNZIP -dq " + trimmedName(name) + " " + scratchPath + " > NUL";
}

std::string scanCommand(const Settings& settings, const std::string& directory, const std::string& reportPath) {
  std::string line = "SCAN " + directory + " /NOPAUSE /NOBREAK";
  // Each optional switch carries its own blanks, so two switches in a row leave a double space
  // between them.
  if (isYes(settings.scanAll)) line += " /A ";
  if (isYes(settings.noMemCheck)) line += " /NOMEM ";
  // The report is added only on the exact text "No"; any other spelling, such as "no", leaves it
  // off.
  if (settings.noReport == "No") line += " /REPORT " + reportPath;
  return line;
}

}  // namespace qel
