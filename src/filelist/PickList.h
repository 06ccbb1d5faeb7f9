// PICKLIST: the one list window of QEL. A framed box shows a list a page at
// a time with a highlight bar, a position indicator, optional tagging with
// the space bar and, in member mode, Enter showing an archive member's text.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "state/App.h"

namespace qel {

// The mode argument's value for member mode; any other value is plain mode.
inline constexpr int kMemberMode = 1;
// A member item: this many characters shown, the member's full name after.
inline constexpr std::size_t kMemberShownWidth = 39;

// Arguments in the list's calling order:
//   top, left       the frame's top row T and left column L
//   itemFg, frameFg colours of the item texts and of frame, divider, indicator
//   bg              background of the whole window
//   frameStyle      1-4, plus 4 for a shadow (LINEBOX)
//   count           N, the items shown: at most items.size()
//   visibleRows     V: reduced to N when N is smaller, and handed back so
//   width           W, the width of the item text column
//   items           the texts 1..N; in member mode each is cut to its first
//                   39 characters, the rest being the member's full name
//   title           on the top frame line; empty for none
//   currentIndex    out: the item under the bar when the list ends
//   tags            in: "Y" (either case) allows tagging; out: N flags "1"/"0"
//   escapeFlag      set to 1 when Escape ended the list, else left alone
//   mode            kMemberMode: Enter shows the member, Escape alone ends
//   archiveName     the archive whose members are listed (member mode)
// A list of no items returns at once: index 0, no tags, nothing drawn.
void PICKLIST(App& app, int top, int left, int itemFg, int frameFg, int bg, int frameStyle, int count,
              int& visibleRows, int width, std::span<std::string> items, std::string_view title, int& currentIndex,
              std::string& tags, int& escapeFlag, int mode, std::string_view archiveName);

}  // namespace qel
