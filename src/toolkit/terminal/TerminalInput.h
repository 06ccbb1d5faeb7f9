// The keyboard side of the terminal: reads the bytes the terminal sends,
// without ever blocking longer than asked, and turns them into DOS keys.
// A lone ESC becomes the Escape key once no further byte has followed it
// within the escape delay.
#pragma once

#include <deque>
#include <optional>
#include <string>

namespace qel {

// Seconds on a monotonic clock.
double monotonicSeconds();

class TerminalInput {
 public:
  // How long a started escape sequence may wait for its next byte.
  static constexpr double kEscapeDelay = 0.025;

  explicit TerminalInput(int fd) : fd_(fd) {}

  // The next decoded key, reading what is waiting first. Blocks only while
  // a started sequence may still be completed (at most the escape delay), so
  // that a lone ESC already read is the Escape key here and now.
  std::optional<std::string> nextKey();
  bool hasKey();

  // Waits until input arrives, an unfinished sequence is due, a signal
  // arrives (a resize, for instance) or seconds have passed. Bytes that
  // arrive are kept.
  void wait(double seconds);

  // Lets up to seconds pass, reading and keeping the bytes that arrive;
  // returns early only when bytes or a signal arrive. Keys already waiting
  // do not cut it short.
  void idle(double seconds);

  // True once the terminal has gone (end of file or a read error) and every
  // key read before that has been taken.
  bool gone() const { return closed_ && pending_.empty() && keys_.empty(); }

  // Drops bytes not yet decoded (after a child program had the terminal).
  void discardPartial() { pending_.clear(); }

 private:
  void readWaiting();
  void decode();
  double escapeDue() const;

  int fd_;
  bool closed_ = false;
  std::string pending_;
  double lastByteAt_ = 0;
  std::deque<std::string> keys_;
};

}  // namespace qel
