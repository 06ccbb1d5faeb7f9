// The pick list's window primitives over cell memory.
#include "filelist/ListWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "toolkit/screen/Primitives.h"

namespace qel {

namespace {

constexpr char kLightShade = '\xB0';
// The drop shadow's colour, fixed whatever colours the window itself uses.
constexpr int kShadowAttribute = makeAttribute(Blue, Black);

struct FrameStyle {
  char topLeft, bottomLeft, topRight, bottomRight, vertical, horizontal;
};
// Styles 1-4: double, double top and bottom, double sides, single.
constexpr std::array<FrameStyle, 4> kFrames = {{
    {'\xC9', '\xC8', '\xBB', '\xBC', '\xBA', '\xCD'},
    {'\xD5', '\xD4', '\xB8', '\xBE', '\xB3', '\xCD'},
    {'\xD6', '\xD3', '\xB7', '\xBD', '\xBA', '\xC4'},
    {'\xDA', '\xC0', '\xBF', '\xD9', '\xB3', '\xC4'},
}};

struct TeeStyle {
  char line, firstEnd, secondEnd;
};
// Styles 1-4 horizontal, 5-8 vertical.
constexpr std::array<TeeStyle, 8> kTees = {{
    {'\xCD', '\xCC', '\xB9'},
    {'\xCD', '\xC6', '\xB5'},
    {'\xC4', '\xC7', '\xB6'},
    {'\xC4', '\xC3', '\xB4'},
    {'\xBA', '\xCB', '\xCA'},
    {'\xBA', '\xD2', '\xD0'},
    {'\xB3', '\xD1', '\xCF'},
    {'\xB3', '\xC2', '\xC1'},
}};

// Only the low three bits of bg count, so bg 9 with fg 15 gives 1*16+15 = 31.
int windowAttribute(int fg, int bg) { return (bg & 7) * 16 + fg; }

// A negative count, from right less than left, gives an empty string rather than a huge size.
std::string repeated(int count, char ch) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ch); }

}  // namespace

void LINEBOX(Console& console, int top, int left, int bottom, int right, int style, int fg, int bg,
             std::string_view title) {
  const int attr = windowAttribute(fg, bg);
  // Style 0 blanks the rectangle in the window colours and draws no frame or title.
  if (style == 0) {
    for (int row = top; row <= bottom; ++row) FASTPRINT(console, repeated(right - left + 1, ' '), row, left, attr);
    return;
  }
  // Styles 5-8 shade the column left of the box from row top+1 down to bottom, and the row below
  // it from left-1 for right-left cells, then draw frame style 1-4.
  if (style > 4) {
    for (int row = top + 1; row <= bottom; ++row) FASTPRINT(console, std::string(1, kLightShade), row, left - 1, kShadowAttribute);
    FASTPRINT(console, repeated(right - left, kLightShade), bottom + 1, left - 1, kShadowAttribute);
    style -= 4;
  }
  // A style outside 1-4 at this point draws no frame.
  if (style < 1 || style > 4) return;
  const FrameStyle& frame = kFrames[static_cast<std::size_t>(style - 1)];
  // The edge holds the columns between the two corners: left 10 and right 20 give 9 horizontal
  // characters.
  const int inner = right - left - 1;
  FASTPRINT(console, frame.topLeft + repeated(inner, frame.horizontal) + frame.topRight, top, left, attr);
  const std::string side = frame.vertical + repeated(inner, ' ') + frame.vertical;
  for (int row = top + 1; row <= bottom - 1; ++row) FASTPRINT(console, side, row, left, attr);
  FASTPRINT(console, frame.bottomLeft + repeated(inner, frame.horizontal) + frame.bottomRight, bottom, left, attr);
  // The title overwrites the top edge, starting three columns in from the corner.
  if (!title.empty()) FASTPRINT(console, title, top, left + 3, attr);
}

void TEELINE(Console& console, int row1, int column1, int row2, int column2, int style, int fg, int bg) {
  if (style < 1 || style > 8) return;
  const int attr = windowAttribute(fg, bg);
  const TeeStyle& tee = kTees[static_cast<std::size_t>(style - 1)];
  // Styles 1-4 draw column2-column1 cells along row1, and styles 5-8 draw the rows strictly
  // between row1 and row2 in column1.
  if (style <= 4) {
    FASTPRINT(console, repeated(column2 - column1, tee.line), row1, column1, attr);
  } else {
    for (int row = row1 + 1; row <= row2 - 1; ++row) FASTPRINT(console, std::string(1, tee.line), row, column1, attr);
  }
  // The two end pieces are drawn last, so they replace whatever the line put at either end.
  FASTPRINT(console, std::string(1, tee.firstEnd), row1, column1, attr);
  FASTPRINT(console, std::string(1, tee.secondEnd), row2, column2, attr);
}

void SCROLLAREA(Console& console, int top, int left, int bottom, int right, int lines, int direction,
                std::string_view text) {
  if (direction != 1 && direction != -1) return;
  // The rectangle is kept on the screen so that a stray argument cannot
  // reach outside cell memory.
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, top, kRows);
  left = std::clamp(left, 1, kColumns);
  right = std::clamp(right, left, kColumns);
  Cells& cells = console.cells();
  // The blank and the new text take the attribute of the cell above and left of the rectangle,
  // held to row 1 and column 1, so a rectangle at top 1 and left 1 reads its own first cell.
  const auto fillAttr = cellAttr(cells[static_cast<std::size_t>(cellIndex(std::max(top - 1, 1), std::max(left - 1, 1)))]);
  const std::uint16_t blank = makeCell(' ', fillAttr);
  const int height = bottom - top + 1;
  // Like the video service, a count of 0 or of the full height blanks it all.
  const int shift = (lines <= 0 || lines >= height) ? height : lines;
  auto rowStart = [&](int row) { return cells.begin() + cellIndex(row, left); };
  const auto width = right - left + 1;
  if (direction == 1) {
    // Scrolling up copies each row from the row shift below it, top first, so every source row is
    // read before it is overwritten; the freed bottom rows are blanked and text goes on the bottom
    // row.
    for (int row = top; row <= bottom - shift; ++row) std::copy_n(rowStart(row + shift), width, rowStart(row));
    for (int row = bottom - shift + 1; row <= bottom; ++row) std::fill_n(rowStart(row), width, blank);
    FASTPRINT(console, text, bottom, left, fillAttr);
  } else {
    // Scrolling down copies from the bottom upward for the same reason, blanks the top rows and
    // writes text on the top row.
    for (int row = bottom; row >= top + shift; --row) std::copy_n(rowStart(row - shift), width, rowStart(row));
    for (int row = top; row < top + shift; ++row) std::fill_n(rowStart(row), width, blank);
    FASTPRINT(console, text, top, left, fillAttr);
  }
}

// Any page size other than the four known ones gives 0 rows.
int rowsForPageSize(int pageSize) {
  switch (pageSize) {
    case 4096: case 2048: return 25;
    case 7136: case 3696: return 43;
    default: return 0;
  }
}

// Only these four modes have a page size; any other gives 0.
int pageSizeFor(int columns, int rows) {
  struct Mode { int columns, rows, pageSize; };
  // The BIOS's regen sizes: each page rounded up beyond columns x rows x 2.
  constexpr std::array<Mode, 4> kModes = {{{80, 25, 4096}, {40, 25, 2048}, {80, 43, 7136}, {40, 43, 3696}}};
  for (const Mode& mode : kModes) {
    if (mode.columns == columns && mode.rows == rows) return mode.pageSize;
  }
  return 0;
}

void SCREENSIZE(const Console& console, int& columns, int& rows, int& pageSize) {
  const TextMode mode = console.device().textMode();
  columns = mode.columns;
  pageSize = pageSizeFor(mode.columns, mode.rows);
  // Rows come from the page size, not from mode.rows, so an unknown mode reports 0 rows and
  // rowBlock copies nothing.
  rows = rowsForPageSize(pageSize);
}

int rowBufferCapacity(std::size_t cells) {
  if (cells == 0) return 0;
  // A buffer of 50*kColumns-10 cells rounds to 50 rows, but only 49 whole rows fit, so the minimum
  // gives 49.
  const auto rounded = static_cast<std::size_t>(std::nearbyint(static_cast<double>(cells - 1) / kColumns));
  // Rounding up must not promise a row the buffer cannot hold.
  return static_cast<int>(std::min(rounded, cells / kColumns));
}

RowSpan rowsToCopy(int first, int last, int screenRows, int capacityRows) {
  first = std::max(first, 1);
  // The last row is held to the screen's rows and to the buffer's whole rows; the first row is
  // held to at least 1.
  last = std::min({last, screenRows, capacityRows});
  return {first, last};
}

namespace {
// The span of cell memory and of the buffer that rows first..last cover,
// or nothing.
struct RowBlock { std::size_t start; std::size_t count; };
std::optional<RowBlock> rowBlock(const Console& console, int first, int last, std::size_t bufferCells) {
  int columns = 0, rows = 0, pageSize = 0;
  SCREENSIZE(console, columns, rows, pageSize);
  // A 43-row mode has more rows than QEL's cell memory holds.
  const RowSpan span = rowsToCopy(first, last, std::min(rows, kRows), rowBufferCapacity(bufferCells));
  // A span that clipping has emptied, or one with first past last, copies nothing.
  if (span.last < span.first) return std::nullopt;
  return RowBlock{static_cast<std::size_t>(cellIndex(span.first, 1)),
                  static_cast<std::size_t>(span.last - span.first + 1) * kColumns};
}
}  // namespace

void SAVEROWS(Console& console, int first, int last, std::span<std::uint16_t> buffer) {
  if (const auto block = rowBlock(console, first, last, buffer.size())) {
    // The buffer starts with row first; the rows are full width, so they lie back to back in both.
    std::copy_n(console.cells().begin() + static_cast<std::ptrdiff_t>(block->start), block->count, buffer.begin());
  }
}

void RESTOREROWS(Console& console, int first, int last, std::span<const std::uint16_t> buffer) {
  if (const auto block = rowBlock(console, first, last, buffer.size())) {
    // This uses the same clipping as SAVEROWS, so a buffer saved with the same arguments goes back
    // to the same cells.
    std::copy_n(buffer.begin(), block->count, console.cells().begin() + static_cast<std::ptrdiff_t>(block->start));
  }
}

}  // namespace qel
