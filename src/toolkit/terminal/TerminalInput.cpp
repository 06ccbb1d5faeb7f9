// Reading and decoding terminal input.
#include "toolkit/terminal/TerminalInput.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "toolkit/terminal/KeyDecoder.h"

namespace qel {

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {
// Waits for the fd to become readable, or just lets the time pass when
// there is no fd to watch. Returns true when it is readable.
bool pollReadable(int fd, double seconds, bool watch) {
  pollfd entry{fd, POLLIN, 0};
  const int timeout = static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000));
  const int ready = ::poll(&entry, watch ? 1 : 0, timeout);
  return ready > 0 && watch;
}
}  // namespace

void TerminalInput::readWaiting() {
  std::array<char, 512> buffer{};
  while (!closed_ && pollReadable(fd_, 0, true)) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got > 0) {
      pending_.append(buffer.data(), static_cast<std::size_t>(got));
      lastByteAt_ = monotonicSeconds();
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      closed_ = true;  // the terminal has gone; keep what was read
    }
  }
}

void TerminalInput::decode() {
  while (!pending_.empty()) {
    const bool paused = monotonicSeconds() - lastByteAt_ >= kEscapeDelay;
    const KeyStep step = decodeKey(pending_, paused || closed_);
    if (step.used == 0) return;
    if (step.key) keys_.push_back(*step.key);
    pending_.erase(0, step.used);
  }
}

std::optional<std::string> TerminalInput::nextKey() {
  if (!hasKey()) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool TerminalInput::hasKey() {
  readWaiting();
  decode();
  // An unfinished sequence (a lone ESC, most often) is settled before the
  // answer: the escape delay counts from when QEL read the byte, and an
  // Escape typed while a program ran is read only when that program is done.
  // Without the wait a look at the keyboard right then (the ESC test after
  // a file, the flush before a prompt) would miss that Escape, and the next
  // read would find it.
  while (keys_.empty() && !pending_.empty() && !closed_) idle(std::max(escapeDue(), 0.0) + 0.001);
  return !keys_.empty();
}

double TerminalInput::escapeDue() const { return lastByteAt_ + kEscapeDelay - monotonicSeconds(); }

void TerminalInput::wait(double seconds) {
  if (hasKey()) return;
  if (!pending_.empty()) seconds = std::min(seconds, std::max(escapeDue(), 0.0) + 0.001);
  idle(seconds);
}

void TerminalInput::idle(double seconds) {
  if (pollReadable(fd_, seconds, !closed_)) readWaiting();
  decode();
}

}  // namespace qel
