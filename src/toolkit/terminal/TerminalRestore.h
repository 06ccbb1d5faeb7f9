// Puts the terminal back as QEL found it: on normal exit through the
// destructor, and on SIGINT, SIGTERM, SIGHUP, SIGQUIT and the fatal signals
// through an async-signal-safe handler that restores the terminal modes,
// writes the terminal's reset sequence and then lets the signal take its
// default course. One instance at a time.
#pragma once

#include <string_view>
#include <vector>

#include "toolkit/host/ScopedSignal.h"

namespace qel {

class TerminalRestore {
 public:
  // Saves the modes of the terminal on fd and installs the handlers.
  explicit TerminalRestore(int fd);
  ~TerminalRestore();
  TerminalRestore(const TerminalRestore&) = delete;
  TerminalRestore& operator=(const TerminalRestore&) = delete;

  // What to write to the terminal when a signal ends QEL (attributes off,
  // cursor shown, normal screen); longer texts are cut.
  void setResetSequence(std::string_view sequence);

  // While a child program has the terminal, Ctrl-C and Ctrl-\ are meant for
  // it: SIGINT and SIGQUIT then leave QEL running.
  void setChildRunning(bool running);

  // Restores the saved terminal modes now.
  void restoreModes() const;

 private:
  // The handlers installed, and ncurses' own signals remembered as they
  // were; each put back when the terminal is given up.
  std::vector<host::ScopedSignal> signals_;
};

}  // namespace qel
