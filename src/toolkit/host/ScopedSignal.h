// A signal's action changed for a while and put back as it was found, for
// QEL and the tools it ships.
#pragma once

#include <signal.h>

#include <utility>

namespace qel::host {

class ScopedSignal {
 public:
  // Sets handler (or SIG_IGN) for signal, with flags (SA_RESTART, ...).
  ScopedSignal(int signal, void (*handler)(int), int flags = 0) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, &saved_);
  }
  // Changes nothing now, but puts back at the end what the action is now
  // (for handlers a library installs meanwhile).
  explicit ScopedSignal(int signal) : signal_(signal) { ::sigaction(signal, nullptr, &saved_); }
  ~ScopedSignal() {
    if (signal_ != 0) ::sigaction(signal_, &saved_, nullptr);
  }
  ScopedSignal(ScopedSignal&& other) noexcept : signal_(std::exchange(other.signal_, 0)), saved_(other.saved_) {}
  ScopedSignal(const ScopedSignal&) = delete;
  ScopedSignal& operator=(const ScopedSignal&) = delete;
  ScopedSignal& operator=(ScopedSignal&&) = delete;

 private:
  int signal_;
  struct sigaction saved_ {};
};

}  // namespace qel::host
