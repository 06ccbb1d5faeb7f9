// The real command shell: parses a DOS command line, resolves its
// redirections through the drive map, finds the program on the search path
// and starts it directly, never through a host shell, so that no character
// of a file name can start anything else. Output the line does not redirect
// is printed into the console as it arrives; standard input is the null
// device unless redirected.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/screen/Console.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/shell/Shell.h"
#include "toolkit/host/UniqueFd.h"

namespace qel {

class HostShell : public Shell {
 public:
  // Programs are looked up on PATH as it is at each run.
  HostShell(Console& console, DosFs& dosFs);
  // Programs are looked up on the given colon-separated search path.
  HostShell(Console& console, DosFs& dosFs, std::string searchPath);

  int run(std::string_view commandLine) override;
  int run(std::string_view commandLine, const OutputSink& sink) override;
  int runInteractive(std::string_view commandLine) override;

 private:
  int runLine(std::string_view commandLine, bool interactive, const OutputSink* sink);
  std::optional<std::filesystem::path> locateProgram(const std::string& name) const;
  UniqueFd openInput(const std::optional<std::string>& target) const;
  UniqueFd openOutput(const std::string& target, bool append) const;
  int runCaptured(const std::filesystem::path& program, const std::vector<std::string>& words, int input,
                  int output, const OutputSink* sink, int& signal);
  int runShell();
  int captureOutput(pid_t pid, int readFd, const OutputSink* sink, int& signal);
  // A message of the shell's own, on a line of its own (or to the sink).
  void say(std::string_view message, const OutputSink* sink = nullptr);

  Console& console_;
  DosFs& dosFs_;
  std::optional<std::string> searchPath_;
};

}  // namespace qel
