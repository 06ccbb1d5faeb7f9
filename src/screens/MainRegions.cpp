// The main screen's changing regions: where each starts and its colours.
#include "screens/MainRegions.h"

#include <array>
#include <string>

#include "toolkit/screen/Primitives.h"

namespace qel {
namespace {

// A fixed place on the main screen and the colours its text is written in.
struct Region {
  int row;
  int column;
  int fg;
  int bg;
};

// A count starts with a blank at column 71, so its digits begin at 72.
constexpr Region kFoundCount{8, 71, LightRed, Blue};
constexpr Region kSelectedCount{9, 71, LightRed, Blue};
constexpr Region kStatus{22, 11, Yellow, Blue};
// Columns 11 to 79: 69 cells.
constexpr int kStatusWidth = 69;  // up to the frame
constexpr Region kAbortMark{22, 32, White, Blue};
// Column 10 is the blank just before the status text, so an outcome starts one cell further left.
constexpr Region kOutcome{22, 10, Yellow, Blue};
constexpr Region kKeyFrame{22, 55, White, Blue};
constexpr Region kKeyMarquee{22, 66, LightRed, Blue};  // column: the marquee's centre
constexpr Region kCommandCursor{20, 63, LightRed, Black};

// The progress panel: rows 16-20 in ProgressRow's order, values from column
// 32, a field 18 wide from the blank before it.
constexpr std::array<int, 5> kProgressRows = {16, 17, 18, 19, 20};
constexpr int kProgressColumn = 32;
// The field runs from column 31 to 48: the blank before the value and 17 value cells.
constexpr int kProgressField = 18;

void print(Console& console, const Region& region, std::string_view text) {
  PRINTAT(console, region.row, region.column, region.fg, region.bg, text);
}

// The trailing blank wipes a digit left over from a longer count. For example, " 7 " written over
// " 12 " blanks the "2".
std::string count(int value) { return " " + std::to_string(value) + " "; }

// at() throws std::out_of_range for a row outside the five entries.
int progressRow(ProgressRow row) { return kProgressRows.at(static_cast<std::size_t>(row)); }

}  // namespace

void showCounts(Console& console, int found, int selected) {
  print(console, kFoundCount, count(found));
  print(console, kSelectedCount, count(selected));
}

// Only the digit cell is written; the blanks beside it stay as they are.
void showZeroCounts(Console& console) {
  // The digit's own cell, one after the blank that leads a count.
  PRINTAT(console, kFoundCount.row, kFoundCount.column + 1, kFoundCount.fg, kFoundCount.bg, "0");
  PRINTAT(console, kSelectedCount.row, kSelectedCount.column + 1, kSelectedCount.fg, kSelectedCount.bg, "0");
}

void clearStatus(Console& console) {
  // The blanks are written in light red; a later text brings its own colour.
  PRINTAT(console, kStatus.row, kStatus.column, LightRed, kStatus.bg, std::string(kStatusWidth, ' '));
}

void showStatus(Console& console, std::string_view text, int fg) {
  PRINTAT(console, kStatus.row, kStatus.column, fg, kStatus.bg, text);
}

void showAbortMark(Console& console) { print(console, kAbortMark, "[ESC to abort]"); }

void showOutcomeLine(Console& console, std::string_view text) { print(console, kOutcome, text); }

// The cursor is moved, hidden, before the signal, so the text after it lands at the outcome's
// place.
void showOutcomeLineAfterSignal(Console& console, std::string_view sound, std::string_view text) {
  console.setColours(kOutcome.fg, kOutcome.bg);
  console.moveCursor(kOutcome.row, kOutcome.column, false);
  ALERTSOUND(console, sound);
  console.print(text);
}

void waitOnStatusLine(Console& console) {
  // Character 175, 19 blanks and 174 frame columns 55 to 75; the marquee is centred inside at 66.
  print(console, kKeyFrame, "\xAF" + std::string(19, ' ') + "\xAE");
  int centre = kKeyMarquee.column;
  MARQUEE(console, kKeyMarquee.row, centre, kKeyMarquee.fg, kKeyMarquee.bg, "Press Any Key...");
}

void showProgress(Console& console, ProgressRow row, int fg, std::string_view text) {
  PRINTAT(console, progressRow(row), kProgressColumn, fg, Blue, text);
}

void clearProgress(Console& console, ProgressRow row) {
  // Starts at column 31, one before the value, and covers 18 cells.
  PRINTAT(console, progressRow(row), kProgressColumn - 1, LightRed, Blue, std::string(kProgressField, ' '));
}

void placeCommandCursor(Console& console) {
  console.setColours(kCommandCursor.fg, kCommandCursor.bg);
  // The true makes the cursor visible, unlike the hidden moves elsewhere.
  console.moveCursor(kCommandCursor.row, kCommandCursor.column, true);
}

}  // namespace qel
