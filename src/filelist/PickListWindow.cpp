// Drawing the pick list's window.
#include "filelist/PickListWindow.h"

#include <algorithm>

#include "filelist/ListWindow.h"
#include "toolkit/screen/Primitives.h"

namespace qel {

// Each result from 5 to 8 is a vertical TEELINE style, since the divider runs from the top frame
// line to the bottom one.
int dividerStyle(int frameStyle) {
  switch (frameStyle) {
    case 1: case 5: return 5;
    case 2: case 6: return 7;
    case 3: case 7: return 6;
    case 4: case 8: return 8;
    default: return 0;
  }
}

// For example, n = 100 in v = 12 rows gives 8.333 items a row: c = 50 gives 6.0 + 0.5, row 6; c =
// 100 gives row 12; c = 2 gives 0.74, which is 0 and is clamped to row 1.
int indicatorRow(int c, int n, int v) {
  if (n == 1 || c == 1) return 1;
  const float perRow = static_cast<float>(n) / static_cast<float>(v);
  const auto q = static_cast<int>(static_cast<float>(c) / perRow + 0.5f);
  return std::clamp(q, 1, std::max(v, 1));
}

char indicatorChar(int c, int n) {
  if (n == 1) return '\x08';
  if (c == 1) return '\x19';
  if (c == n) return '\x18';
  return '\x12';
}

PickListWindow::PickListWindow(Console& console, const PickListLayout& layout, std::span<const std::string> items,
                               const std::string& tags)
    : console_(console), layout_(layout), items_(items), tags_(tags) {}

// With W = 12 the line is 14 characters; tags shorter than the items leave the later items
// unmarked.
std::string PickListWindow::itemLine(int i) const {
  const auto lineWidth = static_cast<std::size_t>(layout_.width + 2);
  const auto index = static_cast<std::size_t>(i - 1);
  std::string line(1, index < tags_.size() && tags_[index] == '1' ? kTagMark : ' ');
  line += items_[index];
  // A text longer than W + 1 would run over the divider; it is cut instead.
  line.resize(lineWidth, ' ');
  return line;
}

void PickListWindow::drawFrame() {
  LINEBOX(console_, layout_.top, layout_.left, bottom(), right(), layout_.frameStyle, layout_.frameFg, layout_.bg,
          layout_.title);
  TEELINE(console_, layout_.top, right() - 2, bottom(), right() - 2, dividerStyle(layout_.frameStyle),
          layout_.frameFg, layout_.bg);
}

void PickListWindow::drawAll() {
  for (int k = 1; k <= layout_.rows; ++k) {
    const int i = f + k - 1;
    if (i > count()) break;
    PRINTAT(console_, layout_.top + k, layout_.left + 1, layout_.itemFg, layout_.bg, itemLine(i));
  }
  // The bar goes on after the plain PRINTAT pass, which had written item c in the item colours
  // too.
  highlight();
  indicator();
}

void PickListWindow::highlight() { FASTPRINT(console_, itemLine(c), layout_.top + p, layout_.left + 1, kHighlightAttribute); }

void PickListWindow::normal() { FASTPRINT(console_, itemLine(c), layout_.top + p, layout_.left + 1, itemAttribute()); }

// The last indicator's cell is blanked first so that the divider column shows only one; before the
// first draw there is none to blank.
void PickListWindow::indicator() {
  if (indicatorAt_ != 0) PRINTAT(console_, layout_.top + indicatorAt_, right() - 1, layout_.frameFg, layout_.bg, " ");
  indicatorAt_ = indicatorRow(c, count(), layout_.rows);
  PRINTAT(console_, layout_.top + indicatorAt_, right() - 1, layout_.frameFg, layout_.bg,
          std::string(1, indicatorChar(c, count())));
}

// The rectangle spans the W + 2 item columns, and the text drops the tag mark and goes in the
// frame's attribute; the caller's highlight then rewrites that row whole.
void PickListWindow::scroll(int direction) {
  const std::string text = itemLine(c).substr(1);  // the item text, within the line's width
  SCROLLAREA(console_, layout_.top + 1, layout_.left + 1, bottom() - 1, right() - 3, 1, direction, text);
}

}  // namespace qel
