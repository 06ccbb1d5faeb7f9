// The host behind the console: where cell memory is shown, keys come from,
// time passes and tones sound. The terminal device serves the real program,
// the script device serves tests and demos.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "toolkit/screen/Screen.h"

namespace qel {

struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = true;
};

// The terminal has gone (hung up, closed): nothing can be shown or typed any
// more, so the run ends at once, restoring what it can on the way out.
struct TerminalGone : std::runtime_error {
  TerminalGone() : std::runtime_error("the terminal has gone") {}
};

// Ctrl-C typed at a QEL prompt: the operator ends QEL, as Ctrl-Break ended a
// DOS program. (While a child program has the terminal, Ctrl-C is the child's.)
struct OperatorBreak : std::runtime_error {
  OperatorBreak() : std::runtime_error("ended by Ctrl-C") {}
};

// The key text of Ctrl-C.
inline constexpr std::string_view kCtrlC = "\x03";

// One speaker tone.
struct Tone {
  int hertz = 0;
  double seconds = 0;
};

// The size of the text screen a device really shows, in columns and rows.
struct TextMode {
  int columns = kColumns;
  int rows = kRows;
  bool operator==(const TextMode&) const = default;
};

class Device {
 public:
  virtual ~Device() = default;

  // Shows the cell memory and the cursor. Only what changed needs sending.
  virtual void present(const Cells& cells, const CursorState& cursor) = 0;

  // The next key as a DOS key text (one character, or "\0" + scan code),
  // without waiting; nullopt when none is waiting.
  virtual std::optional<std::string> pollKey() = 0;

  // Waits until a key may be waiting or up to maxSeconds have passed.
  virtual void waitForInput(double maxSeconds) = 0;

  // Lets the given time pass (keys typed meanwhile stay queued).
  virtual void sleep(double seconds) = 0;

  // Local time of day in seconds since midnight.
  virtual double secondsSinceMidnight() = 0;

  // A monotonic clock in seconds, for measuring elapsed time.
  virtual double elapsedSeconds() = 0;

  // A speaker tone of the given length; returns when it has finished.
  virtual void tone(int hertz, double seconds) = 0;

  // Tones played back to back as one signal; returns when it has finished.
  // A device that cannot play tones sounds the signal as one sound of its own.
  virtual void signal(std::span<const Tone> tones) {
    for (const Tone& played : tones) tone(played.hertz, played.seconds);
  }

  // The standard short warning beep.
  virtual void beep() = 0;

  // Hands the terminal to a child for the duration of run() and takes it back
  // with a full repaint afterwards; returns what run() returns.
  virtual int handOver(const std::function<int()>& run) = 0;

  // Forces the next present() to send every cell.
  virtual void invalidate() {}

  // The screen the device shows the cell memory on, as it is now.
  virtual TextMode textMode() const { return {}; }
};

}  // namespace qel
