// The script device: scripted keys, a virtual clock and recorded sound, for
// tests and demos. Sleeps cost no real time. When the program waits for a key
// that the script does not have, the run ends with ScriptExhausted instead of
// hanging.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/screen/Device.h"

namespace qel {

struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RecordedTone {
  int hertz;
  double seconds;
  bool operator==(const RecordedTone&) const = default;
};

class ScriptDevice : public Device {
 public:
  // Start time of the virtual clock, in seconds since midnight.
  explicit ScriptDevice(double startSecondsSinceMidnight = 12 * 3600.0);

  // Queues ordinary keys, one per character (Enter is "\r", Escape "\x1b").
  ScriptDevice& type(std::string_view keys);
  // Queues an extended key: 0 + scan code (72 up, 80 down, ...).
  ScriptDevice& extended(int scanCode);
  // The next key queued arrives the given (virtual) time after the key
  // before it, or after now when the queue is empty.
  ScriptDevice& after(double seconds);

  // How long the program may wait for a key the script lacks before the run
  // is ended (virtual seconds).
  void setPatience(double seconds) { patience_ = seconds; }

  // The size of the screen the script stands for: 80x25 unless a test
  // gives another.
  void setTextMode(TextMode mode) { textMode_ = mode; }

  const std::vector<RecordedTone>& tones() const { return tones_; }
  int beeps() const { return beeps_; }
  int presents() const { return presents_; }
  int handOvers() const { return handOvers_; }
  double now() const { return now_; }
  std::size_t pendingKeys() const { return keys_.size(); }
  // The cells as last presented.
  const Cells& shown() const { return shown_; }

  void present(const Cells& cells, const CursorState& cursor) override;
  std::optional<std::string> pollKey() override;
  void waitForInput(double maxSeconds) override;
  void sleep(double seconds) override;
  double secondsSinceMidnight() override;
  double elapsedSeconds() override { return now_; }
  void tone(int hertz, double seconds) override;
  void beep() override { ++beeps_; }
  int handOver(const std::function<int()>& run) override;
  TextMode textMode() const override { return textMode_; }

 private:
  struct ScriptedKey {
    std::string key;
    double availableAt;
  };
  std::deque<ScriptedKey> keys_;
  double start_;
  double now_ = 0;
  double nextKeyDelay_ = 0;
  double lastKeyTakenAt_ = 0;
  double patience_ = 600;
  std::vector<RecordedTone> tones_;
  int beeps_ = 0;
  int presents_ = 0;
  int handOvers_ = 0;
  Cells shown_{};
  TextMode textMode_{};
};

}  // namespace qel
