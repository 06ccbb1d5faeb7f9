// The stop signals of the unattended run.
#include "batch/host/StopSignals.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace qel {
namespace {

// Process-wide because a signal handler can reach nothing else (as with the
// terminal restore's state): a handler may do no more than set a volatile
// sig_atomic_t, so the signal is noted here and read by the run between
// programs.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void noteStop(int signal) {
  if (stopSignal == 0) stopSignal = signal;
}

// SIGINT, once the stop noted by any earlier run is cleared: the clearing
// has to come before the first handler is in, or a signal could be lost.
int interruptWithStopCleared() {
  stopSignal = 0;
  return SIGINT;
}

}  // namespace

StopSignals::StopSignals()
    : interrupt_(interruptWithStopCleared(), noteStop, SA_RESTART),
      terminate_(SIGTERM, noteStop, SA_RESTART),
      hangUp_(SIGHUP, noteStop, SA_RESTART),
      pipe_(SIGPIPE, SIG_IGN, SA_RESTART) {}

int StopSignals::signal() const { return stopSignal; }

std::string StopSignals::cause() const {
  switch (stopSignal) {
    case SIGINT: return "by SIGINT";
    case SIGTERM: return "by SIGTERM";
    case SIGHUP: return "by SIGHUP";
    default: return "by signal " + std::to_string(stopSignal);
  }
}

void endBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);  // not reached: the default action ends the process
}

}  // namespace qel
