// Scripted keys on a virtual clock.
#include "toolkit/terminal/ScriptDevice.h"

#include <cmath>

namespace qel {

ScriptDevice::ScriptDevice(double startSecondsSinceMidnight) : start_(startSecondsSinceMidnight) {}

ScriptDevice& ScriptDevice::type(std::string_view keys) {
  for (char c : keys) {
    // Each character arrives after the last queued key, or after now on an empty queue, plus any
    // pending delay; only the first character takes that delay, so after(2).type("ab") from time 0
    // puts both keys at 2.
    double at = (keys_.empty() ? now_ : keys_.back().availableAt) + nextKeyDelay_;
    nextKeyDelay_ = 0;
    keys_.push_back({std::string(1, c), at});
  }
  return *this;
}

ScriptDevice& ScriptDevice::extended(int scanCode) {
  double at = (keys_.empty() ? now_ : keys_.back().availableAt) + nextKeyDelay_;
  nextKeyDelay_ = 0;
  // The key is two bytes: a NUL, then the scan code as a char.
  std::string key(1, '\0');
  key.push_back(static_cast<char>(scanCode));
  keys_.push_back({key, at});
  return *this;
}

ScriptDevice& ScriptDevice::after(double seconds) {
  // Delays add up until a key takes them: after(1).after(2) delays the next key by 3.
  nextKeyDelay_ += seconds;
  return *this;
}

void ScriptDevice::present(const Cells& cells, const CursorState&) {
  ++presents_;
  shown_ = cells;
}

std::optional<std::string> ScriptDevice::pollKey() {
  if (keys_.empty() || keys_.front().availableAt > now_) return std::nullopt;
  std::string key = std::move(keys_.front().key);
  keys_.pop_front();
  lastKeyTakenAt_ = now_;
  return key;
}

void ScriptDevice::waitForInput(double maxSeconds) {
  if (!keys_.empty()) {
    // Jump straight to the next key when it arrives within the wait.
    const double due = keys_.front().availableAt;
    // A key already due leaves the clock alone; otherwise the clock moves to the key's time or by
    // maxSeconds, whichever comes first.
    now_ = due <= now_ ? now_ : std::min(due, now_ + maxSeconds);
    return;
  }
  now_ += maxSeconds;
  // Patience counts from the last key taken, or from virtual time 0 when none was taken.
  if (now_ - lastKeyTakenAt_ > patience_) {
    throw ScriptExhausted("the program waits for a key, but the script has no more keys");
  }
}

void ScriptDevice::sleep(double seconds) { now_ += seconds; }

// Wraps past midnight: a start of 86000 plus 1000 elapsed gives 600.
double ScriptDevice::secondsSinceMidnight() { return std::fmod(start_ + now_, 86400.0); }

void ScriptDevice::tone(int hertz, double seconds) {
  tones_.push_back({hertz, seconds});
  now_ += seconds;
}

int ScriptDevice::handOver(const std::function<int()>& run) {
  ++handOvers_;
  return run();
}

}  // namespace qel
