// The unattended run's answer to SIGINT, SIGTERM and SIGHUP: the signal is
// only noted, the program at work (PKZIP mid-write, SCAN) finishes, and the
// run stops before the next program, removes its scratch directory and then
// ends by the same signal. SIGPIPE is ignored meanwhile, so that a reader
// that goes away cannot end the run in the middle either.
#pragma once

#include <string>

#include "toolkit/host/ScopedSignal.h"

namespace qel {

class StopSignals {
 public:
  // Installs the handlers (one StopSignals at a time).
  StopSignals();
  // Puts the previous handlers back (each ScopedSignal).
  ~StopSignals() = default;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that asked for the stop, 0 while none has.
  int signal() const;
  bool requested() const { return signal() != 0; }
  // "by SIGTERM", for the log and the messages.
  std::string cause() const;

 private:
  host::ScopedSignal interrupt_, terminate_, hangUp_, pipe_;
};

// Ends the process by the signal with its default action, as a program the
// signal had ended at once (the shell sees 128 + the signal).
[[noreturn]] void endBySignal(int signal);

}  // namespace qel
