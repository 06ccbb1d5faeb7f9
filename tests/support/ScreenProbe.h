// Test helpers for reading the screen back: row texts, attributes, and a
// script device that keeps every frame the console presents.
#pragma once

#include <string>
#include <vector>

#include "toolkit/Console.h"
#include "toolkit/ScriptDevice.h"

namespace qel::testing {

// The characters of columns first..last of a row.
inline std::string cellText(const Cells& cells, int row, int first = 1, int last = kColumns) {
  std::string text;
  for (int column = first; column <= last; ++column) text.push_back(static_cast<char>(cellChar(cells[cellIndex(row, column)])));
  return text;
}

inline std::string cellText(const Console& console, int row, int first = 1, int last = kColumns) {
  return cellText(console.cells(), row, first, last);
}

inline int attrAt(const Console& console, int row, int column) { return cellAttr(console.cellAt(row, column)); }

// A script device that records each presented frame.
class FrameRecorder : public ScriptDevice {
 public:
  using ScriptDevice::ScriptDevice;
  void present(const Cells& cells, const CursorState& cursor) override {
    ScriptDevice::present(cells, cursor);
    if (frames.empty() || frames.back() != cells) frames.push_back(cells);
  }
  std::vector<Cells> frames;
};

}  // namespace qel::testing
