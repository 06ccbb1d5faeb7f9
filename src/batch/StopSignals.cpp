// The stop signals of the unattended run.
#include "batch/StopSignals.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace qel {
namespace {

// The one piece of process-wide mutable state in QEL: a handler may do no
// more than set a volatile sig_atomic_t, so the signal has to be noted here
// and read by the run between programs.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void noteStop(int signal) {
  if (stopSignal == 0) stopSignal = signal;
}

void install(int signal, void (*handler)(int), struct sigaction& saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, &saved);
}

}  // namespace

StopSignals::StopSignals() {
  stopSignal = 0;
  install(SIGINT, noteStop, savedInterrupt_);
  install(SIGTERM, noteStop, savedTerminate_);
  install(SIGHUP, noteStop, savedHangUp_);
  install(SIGPIPE, SIG_IGN, savedPipe_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &savedInterrupt_, nullptr);
  sigaction(SIGTERM, &savedTerminate_, nullptr);
  sigaction(SIGHUP, &savedHangUp_, nullptr);
  sigaction(SIGPIPE, &savedPipe_, nullptr);
}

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
