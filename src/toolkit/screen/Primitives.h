// The drawing, prompting, keyboard and sound primitives every QEL screen is
// built from. Each one leaves the console's colours and cursor exactly as
// its callers rely on:
//   PRINTAT, DRAWBOX, MARQUEE  colours fg/bg, cursor just after what they print
//   TITLEBAR                   colours red on black, cursor (6, 1) visible
//   DIVIDER                    colours light blue on black, cursor column 1 of the next row
//   the rest                   colours and cursor unchanged
// Texts are CP437 byte strings; rows and columns are 1-based.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/screen/Console.h"

namespace qel {

// The banner TITLEBAR writes in row 2, columns 7-74: exactly 68 characters.
inline constexpr std::string_view kBannerText =
    " Q.E.L. - ZIP Archive Preparation for Bulletin Boards          v3.0 ";
static_assert(kBannerText.size() == 68);

// Prints text at (row, column) in fg/bg; column 0 centres it on the screen.
void PRINTAT(Console& console, int row, int column, int fg, int bg, std::string_view text);

// A block-framed box over rows top..bottom, columns left..right, inside cleared.
void DRAWBOX(Console& console, int top, int left, int bottom, int right, int fg, int bg);

// The three-row title banner.
void TITLEBAR(Console& console);

// 79 small squares at the cursor in light blue on black, then a new line.
void DIVIDER(Console& console);

// Writes the "|"-separated pieces of text alternately in attrA and attrB
// straight into cell memory; column comes back just after the last piece.
void TWOTONE(Console& console, int row, int& column, int attrA, int attrB, std::string_view text);

// Writes text with attribute attr into cell memory from (row, column),
// running on across row ends.
void FASTPRINT(Console& console, std::string_view text, int row, int column, int attr);

// Scrolls text in place around column centre (0 means 40, and centre becomes
// 40) every 0.1 second until a key is pressed; the key is consumed.
void MARQUEE(Console& console, int row, int& centre, int fg, int bg, std::string_view text);

// Waits for Y, N or Enter: answer becomes "Yes" (Y, y, Enter) or "No" (N, n).
void GETYESNO(Console& console, std::string& answer);

// The two-tone signal, when the sound setting is exactly "Yes".
void ALERTSOUND(Console& console, std::string_view sound);

// Blanks the whole screen with attribute attr in eight visible interleaved
// passes, opening from the middle of each eight-cell strip.
void WIPESCREEN(Console& console, int attr);

// The first waiting key, left waiting: kind 0 none, 1 ordinary (code = its
// character), 2 extended (code = its scan code).
void KEYPEEK(Console& console, int& code, int& kind);

// Discards every waiting key.
void KEYFLUSH(Console& console);

}  // namespace qel
