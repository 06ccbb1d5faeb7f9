// The primitives that write straight into cell memory, leaving the cursor
// and the current colours alone: FASTPRINT, TWOTONE and WIPESCREEN.
#include <array>

#include "toolkit/screen/Primitives.h"

namespace qel {

namespace {
// The order in which the wipe blanks the cells of each eight-cell strip:
// from the middle towards the edges, like a venetian blind opening.
constexpr std::array<int, 8> kWipeOrder = {4, 3, 5, 2, 6, 1, 7, 0};
// Each pass is shown this long, so the eight passes are seen in about a third
// of a second.
constexpr double kWipePassSeconds = 0.04;
}  // namespace

void FASTPRINT(Console& console, std::string_view text, int row, int column, int attr) {
  Cells& cells = console.cells();
  int index = cellIndex(row, column);
  for (char ch : text) {
    // The text runs on across rows unclipped; only the ends of cell memory
    // bound it.
    if (index >= 0 && index < kCellCount) {
      cells[static_cast<std::size_t>(index)] = makeCell(static_cast<unsigned char>(ch), static_cast<std::uint8_t>(attr));
    }
    ++index;
  }
}

void TWOTONE(Console& console, int row, int& column, int attrA, int attrB, std::string_view text) {
  int attr = attrA;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) bar = text.size();
    const std::string_view piece = text.substr(start, bar - start);
    if (piece.empty()) break;
    FASTPRINT(console, piece, row, column, attr);
    column += static_cast<int>(piece.size());
    start = bar + 1;
    attr = attr == attrA ? attrB : attrA;
  }
}

void WIPESCREEN(Console& console, int attr) {
  const std::uint16_t blank = makeCell(' ', static_cast<std::uint8_t>(attr));
  Cells& cells = console.cells();
  for (int first : kWipeOrder) {
    for (int index = first; index < kCellCount; index += 8) cells[static_cast<std::size_t>(index)] = blank;
    console.sleep(kWipePassSeconds);
  }
}

}  // namespace qel
