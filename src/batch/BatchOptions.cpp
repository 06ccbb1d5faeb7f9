// Reading qel's command line, and its help text.
#include "batch/BatchOptions.h"

namespace qel {

BatchOptions readCommandLine(const std::vector<std::string>& arguments) {
  BatchOptions options;
  // Options and paths may be mixed in any order, and repeated flags are harmless.
  bool optionsEnded = false;
  std::vector<std::string> unknown;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      // After "--", every argument is a path, even one spelled like an option.
      optionsEnded = true;
    } else if (!optionsEnded && argument == "--batch") {
      options.batch = true;
    } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      options.help = true;
    } else if (!optionsEnded && argument == "--version") {
      options.version = true;
    } else if (!optionsEnded && argument == "--json") {
      options.json = true;
    } else if (!optionsEnded && argument == "--no-scan") {
      options.noScan = true;
    } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      unknown.push_back(argument);
    } else {
      options.paths.push_back(argument);
    }
  }
  // --help and --version take precedence over any error in the other arguments.
  if (options.help || options.version) return options;
  if (!options.batch) {
    // The full-screen program takes no options: its arguments are one
    // directory, which a DOS path never begins with "-" for.
    if (options.json || options.noScan) {
      // When both are given, only --json is named in the message.
      options.error = std::string(options.json ? "--json" : "--no-scan") + " needs --batch";
    } else if (!arguments.empty() && arguments.front().size() > 1 && arguments.front().front() == '-') {
      options.error = "unknown option " + arguments.front();
    }
    return options;
  }
  if (!unknown.empty()) {
    // Only the first unknown option is named in the message.
    options.error = "unknown option " + unknown.front();
  } else if (options.paths.empty()) {
    // An empty path list is reported only when every option was recognised.
    options.error = "--batch needs at least one archive or directory";
  }
  return options;
}

std::string helpText() {
  // Raw string literal, so the backslash in D:\FILES is printed as written.
  return R"(Usage: qel [DIR]
       qel --batch [--no-scan] [--json] PATH...
       qel --help | --version

Without --batch, QEL starts full-screen on the work directory DIR (a DOS
path such as D:\FILES or a host path; the current directory without one).
It needs a terminal.

With --batch, QEL processes each PATH unattended, with the settings of
QEL.CFG in the program directory, and never touches the terminal. A PATH is
a ZIP file (any name, in any directory; a DOS path too) or a directory (its
*.ZIP files). Each archive is stamped with the authenticity mark (adding the
BBS ad file when QEL.CFG says so), gets its comment set or cleared, and is
then unpacked into a private scratch directory and virus-scanned, unless
--no-scan is given or QEL.CFG turns the scan off. One line per archive goes
to standard output, errors to standard error, the run to QEL.LOG.

  --batch     process the PATHs unattended
  --json      one JSON object per archive (one per line) instead of the line
  --no-scan   leave out the virus scan, whatever QEL.CFG says
  -h, --help  show this text
  --version   show the version, the libraries and the tools directory
  --          end of the options (for a PATH beginning with "-")

Exit status of --batch:
  0   every archive stamped, commented and (when scanning) found clean
  1   an archive is infected
  2   a step failed, or a path or an archive could not be processed or
      scanned (and no archive is infected)
  64  a wrong command line, or no usable QEL.CFG
  SIGINT, SIGTERM or SIGHUP stop the run after the program at work (PKZIP
  is never cut off); QEL then removes its scratch directory and ends by
  that signal (status 130, 143 or 129 in the shell).

Environment: QEL_HOME (program directory), QEL_DRIVES (drive map), TMPDIR
(where the scratch directory goes).
)";
}

}  // namespace qel
