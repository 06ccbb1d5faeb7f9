// Test helpers for reading the screen back: row texts, attributes, and a
// script device that keeps every frame the console presents.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/screen/Console.h"
#include "toolkit/terminal/ScriptDevice.h"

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

// The text of a whole row without its trailing blanks.
inline std::string rowText(const Console& console, int row) {
  const std::string text = cellText(console, row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

inline int attrAt(const Console& console, int row, int column) { return cellAttr(console.cellAt(row, column)); }
inline int attrAt(const Cells& cells, int row, int column) { return cellAttr(cells[cellIndex(row, column)]); }

// Whether the cells from (row, column) on hold exactly the text, every cell
// in the attribute attr; the failure names the first cell that differs.
inline ::testing::AssertionResult showsAt(const Cells& cells, int row, int column, std::string_view text, int attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = cellIndex(row, column) + static_cast<int>(i);
    const auto ch = static_cast<unsigned char>(text[i]);
    if (cellChar(cells[at]) != ch || cellAttr(cells[at]) != attr) {
      return ::testing::AssertionFailure()
             << "cell (" << at / kColumns + 1 << ", " << at % kColumns + 1 << ") holds " << int(cellChar(cells[at]))
             << "/0x" << std::hex << int(cellAttr(cells[at])) << std::dec << ", expected " << int(ch) << "/0x"
             << std::hex << attr;
    }
  }
  return ::testing::AssertionSuccess();
}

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
