// The signal side of the terminal restore.
#include "toolkit/terminal/TerminalRestore.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace qel {

namespace {

constexpr std::array<int, 9> kHandledSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                                SIGBUS, SIGFPE, SIGILL, SIGABRT};
// ncurses installs its own handlers for these when they are at their
// defaults; they are put back as they were when the terminal is given up.
constexpr std::array<int, 2> kCursesSignals = {SIGWINCH, SIGTSTP};

// A signal handler can reach nothing but process-wide state, so what it needs
// to restore the terminal lives here, written only while the signals are
// blocked and owned by the one TerminalRestore instance. Everything the
// handler reads is plain data or a sig_atomic_t flag.
struct RestoreState {
  volatile std::sig_atomic_t armed = 0;
  volatile std::sig_atomic_t childRunning = 0;
  int fd = -1;
  termios saved{};
  std::array<char, 128> reset{};
  std::size_t resetLength = 0;
};

RestoreState& state() {
  static RestoreState shared;  // see RestoreState: the one state a signal handler may reach
  return shared;
}

// Async-signal-safe: write, tcsetattr, sigaction and raise only.
void onSignal(int signal) {
  RestoreState& s = state();
  if (s.childRunning && (signal == SIGINT || signal == SIGQUIT)) return;
  if (s.armed) {
    if (s.resetLength > 0) {
      [[maybe_unused]] ssize_t written = ::write(s.fd, s.reset.data(), s.resetLength);
    }
    ::tcsetattr(s.fd, TCSANOW, &s.saved);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);  // delivered on return from this handler, now with the default action
}

// Blocks every signal for the lifetime of the object.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

TerminalRestore::TerminalRestore(int fd) {
  SignalsBlocked blocked;
  RestoreState& s = state();
  if (s.armed) throw std::logic_error("the terminal is already taken over");
  if (::tcgetattr(fd, &s.saved) != 0) throw std::runtime_error("cannot read the terminal modes");
  s.fd = fd;
  s.resetLength = 0;
  s.childRunning = 0;
  signals_.reserve(kHandledSignals.size() + kCursesSignals.size());
  for (const int signal : kHandledSignals) signals_.emplace_back(signal, onSignal);
  for (const int signal : kCursesSignals) signals_.emplace_back(signal);
  s.armed = 1;
}

TerminalRestore::~TerminalRestore() {
  SignalsBlocked blocked;
  RestoreState& s = state();
  restoreModes();
  signals_.clear();  // the handlers as they were, while the signals are still blocked
  s.armed = 0;
  s.childRunning = 0;
}

void TerminalRestore::setResetSequence(std::string_view sequence) {
  SignalsBlocked blocked;
  RestoreState& s = state();
  s.resetLength = std::min(sequence.size(), s.reset.size());
  std::memcpy(s.reset.data(), sequence.data(), s.resetLength);
}

void TerminalRestore::setChildRunning(bool running) { state().childRunning = running ? 1 : 0; }

void TerminalRestore::restoreModes() const {
  const RestoreState& s = state();
  ::tcsetattr(s.fd, TCSANOW, &s.saved);
}

}  // namespace qel
