// Trying a PKZIP change again while another PKZIP holds the archive.
#include "batch/host/PatientShell.h"

#include <algorithm>
#include <string>

namespace qel {
namespace {

constexpr std::string_view kInUse = ": archive is in use by another program";
constexpr double kFirstWait = 0.02;
constexpr double kLongestWait = 0.5;

bool isPkzip(std::string_view commandLine) {
  const std::string_view program = commandLine.substr(0, commandLine.find(' '));
  return program.size() == 5 && std::equal(program.begin(), program.end(), "PKZIP", [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 32) : a) == b;
         });
}

}  // namespace

bool archiveInUse(int status, std::string_view output) { return status == 1 && output.find(kInUse) != std::string_view::npos; }

PatientShell::PatientShell(Shell& shell, std::function<bool()> stopRequested, std::function<void(double)> sleep,
                           double patienceSeconds)
    : shell_(shell), stopRequested_(std::move(stopRequested)), sleep_(std::move(sleep)), patience_(patienceSeconds) {}

int PatientShell::run(std::string_view commandLine, const OutputSink& sink) {
  if (!isPkzip(commandLine)) return shell_.run(commandLine, sink);
  double waited = 0;
  double wait = kFirstWait;
  for (;;) {
    // Kept until the attempt is over: only the attempt that counts is heard.
    std::string output;
    const int status = shell_.run(commandLine, [&output](std::string_view piece) { output.append(piece); });
    if (!archiveInUse(status, output) || waited >= patience_ || stopRequested_()) {
      if (sink && !output.empty()) sink(output);
      return status;
    }
    // A random share of the wait, so that two runs do not keep meeting.
    const double pause = wait * std::uniform_real_distribution<double>(0.5, 1.0)(jitter_);
    sleep_(pause);
    waited += pause;
    wait = std::min(wait * 2, kLongestWait);
  }
}

}  // namespace qel
