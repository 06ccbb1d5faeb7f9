// The command shell as the program sees it: run a DOS command line and get
// the program's exit status back. HostShell starts real programs;
// RecordingShell stands in for it in flow tests.
#pragma once

#include <functional>
#include <string_view>

namespace qel {

// Statuses of runs that did not get as far as a program's own exit status.
inline constexpr int kStatusNotFound = 127;          // "Bad command or file name"
inline constexpr int kStatusNotStarted = 126;        // found, but it could not be started
inline constexpr int kStatusRedirectionFailed = 125;  // syntax error or unusable < / > target
// A program ended by a signal gives kStatusSignalBase + the signal number.
inline constexpr int kStatusSignalBase = 128;

// Takes what a program writes, in pieces as they arrive.
using OutputSink = std::function<void(std::string_view)>;

class Shell {
 public:
  virtual ~Shell() = default;

  // Runs a command line in the current drive and directory and returns when
  // it has finished. Output that the line does not redirect appears on the
  // console at the cursor. An empty line starts the interactive shell.
  virtual int run(std::string_view commandLine) = 0;

  // The same, but what the program writes that the line does not redirect
  // (its standard error included) and the shell's own messages go to the
  // sink instead of the console: for callers that log a program's messages
  // or show them their own way. The program never gets the terminal.
  virtual int run(std::string_view commandLine, const OutputSink& sink) = 0;

  // The same with the terminal handed over: for programs that page or ask
  // the operator. An empty line starts the interactive shell.
  virtual int runInteractive(std::string_view commandLine) = 0;
};

}  // namespace qel
