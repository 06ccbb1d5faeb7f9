// Parsing SCAN's command line.
#include "CommandLine.h"

#include <array>
#include <filesystem>
#include <string_view>

#include "toolkit/dos/DosText.h"

namespace qel::scan {
namespace {

enum class Option { NoPause, NoBreak, All, NoMem, Report, StopDaemon, Signatures };

struct OptionName {
  std::string_view name;
  Option option;
};

// Typed words are upper-cased before they are compared with these names, so each name here must be
// spelled in upper case or it can never match.
constexpr std::array kOptions{
    OptionName{"/NOPAUSE", Option::NoPause}, OptionName{"/NOBREAK", Option::NoBreak},
    OptionName{"/A", Option::All},           OptionName{"/NOMEM", Option::NoMem},
    OptionName{"/REPORT", Option::Report},   OptionName{"/STOP-DAEMON", Option::StopDaemon},
    OptionName{"/SIGNATURES", Option::Signatures},
};

// Only a whole-word match counts: "/a" finds All, but "/AB" and "/A:" find nothing and return
// nullopt.
std::optional<Option> optionNamed(const std::string& word) {
  const std::string upper = dos::upper(word);
  for (const auto& entry : kOptions) {
    if (entry.name == upper) return entry.option;
  }
  return std::nullopt;
}

// A word that starts with '/' but names no option is a host path when it
// looks like one (a further '/', or it exists); otherwise it is a mistyped
// option, which deserves a clearer message than "directory not found".
bool looksLikeHostPath(const std::string& word) {
  // Any further '/' makes a word a path without touching the disk, as in "/home/x"; a word like
  // "/X" counts as a path only if it exists, and a failed check counts as not existing.
  if (word.find('/', 1) != std::string::npos) return true;
  std::error_code ignored;
  return std::filesystem::exists(word, ignored);
}

}  // namespace

std::optional<std::string> parseCommandLine(const std::vector<std::string>& words, ScanCommand& command) {
  // Resetting first means nothing from an earlier use of the same object survives, and the action
  // starts as Scan.
  command = ScanCommand{};
  bool directoryGiven = false;
  bool stopAsked = false;
  bool signaturesAsked = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const std::optional<Option> option = optionNamed(word);
    if (!option) {
      // A non-option word is the directory unless it starts with '/' and does not look like a host
      // path; an empty word is accepted as the directory.
      if (!word.empty() && word.front() == '/' && !looksLikeHostPath(word)) return "unknown option " + word;
      if (directoryGiven) return "more than one directory given: " + command.directory + " and " + word;
      command.directory = word;
      directoryGiven = true;
      continue;
    }
    switch (*option) {
      case Option::NoPause:
      case Option::NoBreak:
        break;
      case Option::All:
        command.allFiles = true;
        break;
      case Option::NoMem:
        command.noMemCheck = true;
        break;
      case Option::Report:
        if (i + 1 == words.size()) return "/REPORT needs a file name";
        // The next word is taken as the file name whatever it looks like, so "/REPORT /A" sets the
        // report file to "/A".
        command.reportFile = words[++i];
        break;
      case Option::StopDaemon:
        stopAsked = true;
        break;
      case Option::Signatures:
        signaturesAsked = true;
        break;
    }
  }
  if (signaturesAsked) {
    // Any other word at all fails here, including /A, /NOPAUSE or a second /SIGNATURES, because
    // only a one-word line passes.
    if (directoryGiven || stopAsked || words.size() != 1) return "/SIGNATURES stands alone";
    command.action = ScanCommand::Action::Signatures;
    return std::nullopt;
  }
  if (stopAsked) {
    // Other options such as /A may stand beside /STOP-DAEMON and are ignored; only a directory is
    // refused.
    if (directoryGiven) return "/STOP-DAEMON takes no directory";
    command.action = ScanCommand::Action::StopDaemon;
    return std::nullopt;
  }
  // Reaching here leaves the action at Scan, and a directory is then required.
  if (!directoryGiven) return "no directory given (SCAN DIR /NOPAUSE /NOBREAK [/A] [/NOMEM] [/REPORT FILE])";
  return std::nullopt;
}

}  // namespace qel::scan
