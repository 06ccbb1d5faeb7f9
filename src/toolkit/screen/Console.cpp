// The DOS console operations over cell memory.
#include "toolkit/screen/Console.h"

#include <algorithm>
#include <cmath>

namespace qel {

namespace {
// How long an unanswered key poll waits for input before it reports none.
// It keeps polling loops from spinning the processor.
constexpr double kIdlePollSeconds = 0.01;
}  // namespace

Console::Console(Device& device) : device_(device) {
  cells_.fill(makeCell(' ', attribute_));
}

void Console::setColours(int fg, int bg) {
  foreground_ = fg;
  background_ = bg;
  attribute_ = makeAttribute(fg, bg);
}

void Console::clearScreen() {
  cells_.fill(makeCell(' ', attribute_));
  cursor_.row = 1;
  cursor_.column = 1;
}

void Console::moveCursor(int row, int column) {
  cursor_.row = std::clamp(row, 1, kRows);
  cursor_.column = std::clamp(column, 1, kColumns);
}

void Console::moveCursor(int row, int column, bool visible) {
  moveCursor(row, column);
  cursor_.visible = visible;
}

void Console::putChar(unsigned char ch) {
  // The cursor may rest just right of column 80; the next character wraps.
  if (cursor_.column > kColumns) newLine();
  cells_[cellIndex(cursor_.row, cursor_.column)] = makeCell(ch, attribute_);
  ++cursor_.column;
}

void Console::print(std::string_view text) {
  for (char c : text) putChar(static_cast<unsigned char>(c));
}

void Console::printLine(std::string_view text) {
  print(text);
  newLine();
}

void Console::newLine() {
  cursor_.column = 1;
  if (cursor_.row == areaBottom_) {
    scrollPrintAreaUp();
  } else if (cursor_.row < kRows) {
    ++cursor_.row;
  }
}

void Console::scrollPrintAreaUp() {
  auto begin = cells_.begin() + cellIndex(areaTop_, 1);
  auto lastRow = cells_.begin() + cellIndex(areaBottom_, 1);
  std::copy(begin + kColumns, lastRow + kColumns, begin);
  std::fill(lastRow, lastRow + kColumns, makeCell(' ', attribute_));
}

void Console::setPrintArea(int top, int bottom) {
  areaTop_ = std::clamp(top, 1, kRows);
  areaBottom_ = std::clamp(bottom, areaTop_, kRows);
  cursor_.row = areaTop_;
  cursor_.column = 1;
}

void Console::resetPrintArea() { setPrintArea(1, kRows); }

void Console::clearPrintArea() {
  std::fill(cells_.begin() + cellIndex(areaTop_, 1), cells_.begin() + cellIndex(areaBottom_, 1) + kColumns,
            makeCell(' ', attribute_));
  cursor_.row = areaTop_;
  cursor_.column = 1;
}

std::string Console::readLine(bool newLineAfter) {
  std::string line;
  for (;;) {
    std::string key = readKey();
    if (key.empty() || key.size() != 1) continue;  // nothing yet, or an extended key
    auto ch = static_cast<unsigned char>(key[0]);
    if (ch == 13) break;
    if (ch == 8) {
      if (!line.empty()) {
        line.pop_back();
        // A line that wrapped takes its last character back from the end of
        // the row above.
        if (cursor_.column > 1) {
          --cursor_.column;
        } else if (cursor_.row > 1) {
          --cursor_.row;
          cursor_.column = kColumns;
        }
        cells_[cellIndex(cursor_.row, cursor_.column)] = makeCell(' ', attribute_);
      }
      continue;
    }
    if (ch < 32) continue;
    line.push_back(static_cast<char>(ch));
    putChar(ch);
  }
  if (newLineAfter) newLine();
  return line;
}

bool Console::fillQueue() {
  while (auto key = device_.pollKey()) {
    if (*key == kCtrlC) throw OperatorBreak();
    keys_.push_back(std::move(*key));
  }
  return !keys_.empty();
}

std::string Console::readKey() {
  if (!fillQueue()) {
    present();
    device_.waitForInput(kIdlePollSeconds);
    if (!fillQueue()) return {};
  }
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::optional<std::string> Console::peekKey() {
  if (!fillQueue()) return std::nullopt;
  return keys_.front();
}

void Console::flushKeys() {
  fillQueue();
  keys_.clear();
}

void Console::tone(int hertz, double ticks) {
  present();
  device_.tone(hertz, ticks * kClockTick);
}

void Console::signal(std::span<const Tone> tones) {
  present();
  device_.signal(tones);
}

void Console::beep() {
  present();
  device_.beep();
}

bool Console::pause(int seconds) {
  present();
  const double start = device_.elapsedSeconds();
  for (;;) {
    if (fillQueue()) return true;
    const double remaining = seconds - (device_.elapsedSeconds() - start);
    if (remaining <= 0) return false;
    device_.waitForInput(remaining);
  }
}

double Console::clock() {
  return std::floor(device_.secondsSinceMidnight() / kClockTick) * kClockTick;
}

void Console::sleep(double seconds) {
  present();
  device_.sleep(seconds);
}

void Console::present() { device_.present(cells_, cursor_); }

int Console::handOver(const std::function<int()>& run) {
  present();
  // The device takes the terminal back with a full repaint of what it last
  // showed; anything the child run changed in cell memory follows here.
  const int status = device_.handOver(run);
  present();
  return status;
}

}  // namespace qel
