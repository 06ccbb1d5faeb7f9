// The pick list's own window primitives: line frames with shadow and title,
// tee dividers, rectangle scrolling, the text-mode report and whole-row
// save and restore. All write cell memory directly; none moves the cursor or
// changes the current colours.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "toolkit/screen/Console.h"

namespace qel {

// A frame of line characters (style 1-4; 5-8 the same with a shadow to the
// left and below; 0 a plain filled block) in fg on bg, with an optional title.
void LINEBOX(Console& console, int top, int left, int bottom, int right, int style, int fg, int bg,
             std::string_view title);

// A horizontal (styles 1-4) or vertical (styles 5-8) divider with tee ends.
void TEELINE(Console& console, int row1, int column1, int row2, int column2, int style, int fg, int bg);

// Scrolls the rectangle up (direction 1) or down (-1) by lines and writes
// text into the freed line, in the attribute of the cell diagonally above and
// left of the rectangle. Any other direction does nothing.
void SCROLLAREA(Console& console, int top, int left, int bottom, int right, int lines, int direction,
                std::string_view text);

// The current text mode, as the console's device shows it: columns, rows
// (0 when unknown) and page size in bytes.
void SCREENSIZE(const Console& console, int& columns, int& rows, int& pageSize);

// The page size the system keeps for a text mode of that many columns and
// rows: 4096, 2048, 7136 or 3696 for 80 or 40 columns of 25 or 43 rows, 0
// for a screen that is no such mode.
int pageSizeFor(int columns, int rows);

// Rows of a text mode with the given page size: 25, 43, or 0 when unknown.
int rowsForPageSize(int pageSize);

// Copies screen rows first..last into buffer (SAVEROWS) or back (RESTOREROWS),
// from element 0, never past the screen, the cell memory or the buffer's
// capacity in rows.
void SAVEROWS(Console& console, int first, int last, std::span<std::uint16_t> buffer);
void RESTOREROWS(Console& console, int first, int last, std::span<const std::uint16_t> buffer);

// How many whole rows a row buffer of that many cells holds: its highest
// index over 80, rounded, but never more rows than it has room for.
int rowBufferCapacity(std::size_t cells);

// The rows first..last that a save or restore copies on a screen of
// screenRows rows into a buffer of capacityRows rows; empty when last < first.
struct RowSpan { int first; int last; };
RowSpan rowsToCopy(int first, int last, int screenRows, int capacityRows);

}  // namespace qel
