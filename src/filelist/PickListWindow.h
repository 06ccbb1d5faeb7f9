// The pick list's window on the screen: where its frame, item lines, bar and
// position indicator go, and the drawing of each. The list state (current
// item c, its window row p, first shown item f) lives here too, so that the
// key loop and the drawing agree on it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "toolkit/screen/Console.h"

namespace qel {

// Attribute of the line under the highlight bar: black on light grey.
inline constexpr int kHighlightAttribute = 112;
// The tag mark in front of a tagged item: a right-pointing triangle.
inline constexpr char kTagMark = '\x10';

// The divider style that matches a frame style: its line and tee characters
// are the frame's (1 or 5 gives 5, 2 or 6 gives 7, 3 or 7 gives 6, 4 or 8
// gives 8); 0 for a style without lines.
int dividerStyle(int frameStyle);

// The indicator's window row for item c of n shown in v rows: 1 for the
// first item or a list of one, else c / (n / v) rounded, in single
// precision as the list has always computed it; never outside 1..v.
int indicatorRow(int c, int n, int v);

// The indicator's character: 8 for a list of one, else 25 on the first
// item, 24 on the last, 18 in between.
char indicatorChar(int c, int n);

struct PickListLayout {
  int top, left;            // T, L: the frame's top-left corner
  int itemFg, frameFg, bg;  // colours
  int frameStyle;           // 1-4, plus 4 for a shadow
  int rows;                 // V, already no more than the items
  int width;                // W, the item text column
  std::string_view title;
};

class PickListWindow {
 public:
  // items are the list's texts 1..n; tags its flags, "1" tagged.
  PickListWindow(Console& console, const PickListLayout& layout, std::span<const std::string> items,
                 const std::string& tags);

  int count() const { return static_cast<int>(items_.size()); }
  int rows() const { return layout_.rows; }

  // The list state; always c = f + p - 1.
  int c = 1, p = 1, f = 1;

  void drawFrame();
  // Every item row through PRINTAT, then the bar and the indicator.
  void drawAll();
  // Item c's line under the bar, or in the item colours, straight into cells.
  void highlight();
  void normal();
  void indicator();
  // Moves the item rows up (direction 1) or down (-1) by one line, writing
  // item c's text into the freed row.
  void scroll(int direction);

  // Mark or blank, the text, blanks up to W + 2 characters: the item line
  // of item i (1-based), never wider than its place in the window.
  std::string itemLine(int i) const;

 private:
  int bottom() const { return layout_.top + layout_.rows + 1; }
  int right() const { return layout_.left + layout_.width + 5; }
  int itemAttribute() const { return (layout_.bg & 7) * 16 + layout_.itemFg; }

  Console& console_;
  PickListLayout layout_;
  std::span<const std::string> items_;
  const std::string& tags_;
  int indicatorAt_ = 0;  // window row of the indicator drawn last; 0 none yet
};

}  // namespace qel
