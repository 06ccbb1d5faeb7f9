// qel's command line: the full-screen program on a work directory, or the
// unattended run (--batch) over archives and directories, or the help text.
#pragma once

#include <string>
#include <vector>

namespace qel {

// Exit statuses of the unattended run.
inline constexpr int kBatchAccepted = 0;     // every archive stamped, commented and found clean
inline constexpr int kBatchInfected = 1;     // an archive is infected
inline constexpr int kBatchFailed = 2;       // a step failed or a path or archive could not be processed
inline constexpr int kBatchUsage = 64;       // a wrong command line or no usable QEL.CFG (EX_USAGE)

struct BatchOptions {
  bool batch = false;  // --batch: the unattended run
  bool help = false;   // --help or -h
  bool version = false;  // --version
  bool json = false;
  bool noScan = false;
  bool allowTestSignatures = false;  // the EICAR test set counts as a scan (demos, tests)
  std::string quarantine;            // --quarantine DIR: where withheld archives go
  std::vector<std::string> paths;
  std::string error;   // what is wrong with the command line; empty when nothing
};

// Reads the arguments after the program name. --batch, --help, -h and --version count
// anywhere before a "--"; without --batch any other option is an error and
// the arguments are the full-screen program's work directory. With --batch,
// the options may stand among the paths, and "--" ends them (for a path
// that begins with "-").
BatchOptions readCommandLine(const std::vector<std::string>& arguments);

// The text of qel --help.
std::string helpText();

}  // namespace qel
