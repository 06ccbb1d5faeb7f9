// The console: cell memory plus the current colours, cursor and print area,
// and the DOS console operations every screen is drawn with. It presents the
// cell memory to its device whenever the program is about to wait.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/screen/Device.h"
#include "toolkit/screen/Screen.h"

namespace qel {

// One PC clock tick: 1/18.2 second.
inline constexpr double kClockTick = 1.0 / 18.2;

class Console {
 public:
  explicit Console(Device& device);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Cells& cells() { return cells_; }
  const Cells& cells() const { return cells_; }
  std::uint16_t cellAt(int row, int column) const { return cells_[cellIndex(row, column)]; }
  Device& device() { return device_; }
  const Device& device() const { return device_; }

  // Colours: fg 0-15, or 16-31 for blinking fg-16; bg 0-7.
  void setColours(int fg, int bg);
  std::uint8_t attribute() const { return attribute_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  void clearScreen();
  void moveCursor(int row, int column);
  void moveCursor(int row, int column, bool visible);
  const CursorState& cursor() const { return cursor_; }

  // Prints from the cursor in the current colours, wrapping at column 80.
  void print(std::string_view text);
  // As print(), then to column 1 of the next row, scrolling the print area.
  void printLine(std::string_view text = {});

  void setPrintArea(int top, int bottom);
  void resetPrintArea();
  void clearPrintArea();
  int printAreaTop() const { return areaTop_; }
  int printAreaBottom() const { return areaBottom_; }

  // Reads typed characters with echo until Enter; Backspace removes the last.
  std::string readLine(bool newLineAfter);

  // "" when no key is waiting, else one character or "\0" + scan code.
  std::string readKey();
  // The first waiting key without removing it.
  std::optional<std::string> peekKey();
  void flushKeys();

  void tone(int hertz, double ticks);
  // Tones (lengths in seconds) played back to back as one signal.
  void signal(std::span<const Tone> tones);
  void beep();
  // Waits whole seconds or until a key is pressed; the key stays waiting.
  // Returns true when a key ended the pause.
  bool pause(int seconds);
  // Seconds since midnight, in whole clock ticks.
  double clock();
  // Lets time pass with the screen shown (pacing of visible effects).
  void sleep(double seconds);

  // Sends the cell memory and the cursor to the device.
  void present();
  // Runs a child with the terminal handed over; repaints afterwards.
  int handOver(const std::function<int()>& run);

 private:
  void putChar(unsigned char ch);
  void newLine();
  void scrollPrintAreaUp();
  bool fillQueue();

  Device& device_;
  Cells cells_{};
  std::uint8_t attribute_ = makeAttribute(LightGrey, Black);
  int foreground_ = LightGrey;
  int background_ = Black;
  CursorState cursor_{};
  int areaTop_ = 1;
  int areaBottom_ = kRows;
  std::deque<std::string> keys_;
};

}  // namespace qel
