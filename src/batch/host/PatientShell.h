// The unattended run's shell: the host shell, except that a PKZIP change
// refused because another PKZIP holds the archive (another node processing
// the same upload) is tried again after a short wait, for up to a minute,
// so that two runs on one archive both succeed, one after the other. PKZIP
// refuses before it changes anything, so a retry is always safe. A stop
// asked for meanwhile ends the waiting with the refusal.
#pragma once

#include <functional>
#include <random>

#include "toolkit/shell/Shell.h"

namespace qel {

class PatientShell : public Shell {
 public:
  // sleep lets the given seconds pass; stopRequested ends the waiting.
  PatientShell(Shell& shell, std::function<bool()> stopRequested, std::function<void(double)> sleep,
               double patienceSeconds = 60);

  int run(std::string_view commandLine) override { return shell_.run(commandLine); }
  int run(std::string_view commandLine, const OutputSink& sink) override;
  int runInteractive(std::string_view commandLine) override { return shell_.runInteractive(commandLine); }

 private:
  Shell& shell_;
  std::function<bool()> stopRequested_;
  std::function<void(double)> sleep_;
  double patience_;
  std::minstd_rand jitter_{std::random_device{}()};
};

// Whether PKZIP's output says that another program holds the archive.
bool archiveInUse(int status, std::string_view output);

}  // namespace qel
