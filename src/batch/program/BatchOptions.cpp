// Reading qel's command line, and its help text.
#include "batch/program/BatchOptions.h"

namespace qel {

// One pass sorts each argument into a flag, a value, an unknown option or a path. Unknown options
// and a missing --quarantine value are only collected; which of them becomes the error is decided
// after the loop, by mode, and at most one error is ever set.
BatchOptions readCommandLine(const std::vector<std::string>& arguments) {
  BatchOptions options;
  bool optionsEnded = false;
  std::vector<std::string> unknown;
  std::string missingValue;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // After "--", every argument, even "--batch" or "-h", falls through to the paths.
    if (!optionsEnded && argument == "--") {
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
    } else if (!optionsEnded && argument == "--allow-test-signatures") {
      options.allowTestSignatures = true;
    } else if (!optionsEnded && argument == "--quarantine") {
      // A --quarantine that is last, or followed by an empty argument, leaves the value missing
      // without consuming the next argument.
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
        missingValue = argument;
      } else {
        // The next argument is taken as the directory whatever it looks like: "--quarantine
        // --json" quarantines into "--json".
        options.quarantine = arguments[++i];
      }
    } else if (!optionsEnded && argument.rfind("--quarantine=", 0) == 0) {
      // 13 is the length of "--quarantine=", so "--quarantine=/q" gives "/q", and "--quarantine="
      // gives an empty value, reported like a missing one.
      options.quarantine = argument.substr(13);
      if (options.quarantine.empty()) missingValue = "--quarantine";
    } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      unknown.push_back(argument);
    } else {
      options.paths.push_back(argument);
    }
  }
  // Help and version are returned before any check, so "qel --json -h" shows the help rather than
  // an error.
  if (options.help || options.version) return options;
  if (!options.batch) {
    // The full-screen program takes no options: its arguments are one
    // directory, which a DOS path never begins with "-" for.
    const char* batchOnly = options.json                  ? "--json"
                            : options.noScan              ? "--no-scan"
                            : options.allowTestSignatures ? "--allow-test-signatures"
                            : !options.quarantine.empty() || !missingValue.empty() ? "--quarantine"
                                                                                 : nullptr;
    // Only the first batch-only option, in the order tested above, is named in the error.
    if (batchOnly != nullptr) {
      options.error = std::string(batchOnly) + " needs --batch";
    } else if (!arguments.empty() && arguments.front().size() > 1 && arguments.front().front() == '-') {
      options.error = "unknown option " + arguments.front();
    }
    return options;
  }
  // With --batch the order is an unknown option (only the first is named), then a missing
  // quarantine directory, then no paths at all; "qel --batch" alone ends in the last.
  if (!unknown.empty()) {
    options.error = "unknown option " + unknown.front();
  } else if (!missingValue.empty()) {
    options.error = missingValue + " needs a directory";
  } else if (options.paths.empty()) {
    options.error = "--batch needs at least one archive or directory";
  }
  return options;
}

// The exit statuses listed here have to agree with kBatchAccepted, kBatchInfected, kBatchFailed
// and kBatchUsage in BatchOptions.h, and the signal statuses with 128 plus the signal; the text is
// a fixed literal and does not read them.
std::string helpText() {
  return R"(Usage: qel [DIR]
       qel --batch [--no-scan] [--json] [--quarantine DIR]
                   [--allow-test-signatures] PATH...
       qel --help | --version

Without --batch, QEL starts full-screen on the work directory DIR (a DOS
path such as D:\FILES or a host path; the current directory without one).
It needs a terminal.

With --batch, QEL processes each PATH unattended, with the settings of
QEL.CFG in the program directory, and never touches the terminal. A PATH is
a ZIP file (any name, in any directory; a DOS path too) or a directory (its
*.ZIP files). Each archive is first unpacked into a private scratch
directory and virus-scanned (unless --no-scan is given or QEL.CFG turns the
scan off); only an archive found clean is then stamped with the
authenticity mark (adding the BBS ad file when QEL.CFG says so) and gets its
comment set or cleared. An archive found infected, or one that could not be
unpacked or scanned, is left byte for byte as it was. With nothing but
QEL's EICAR test signatures installed no archive counts as scanned. One line
per archive goes to standard output, errors to standard error, the run to
QEL.LOG, VIRUS.RPT to the program directory.

  --batch                  process the PATHs unattended
  --json                   one JSON object per archive (one per line)
  --no-scan                leave out the virus scan, whatever QEL.CFG says
  --quarantine DIR         move each archive that is not stamped because of the
                           scan into DIR (made with mode 0700 when missing)
  --allow-test-signatures  let the EICAR test signatures count as a scan (demo)
  -h, --help               show this text
  --version                show the version, libraries and tools directory
  --                       end of the options (for a PATH beginning with "-")

Exit status of --batch:
  0   every archive (when scanning) found clean, stamped and commented
  1   an archive is infected (and was not stamped)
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
