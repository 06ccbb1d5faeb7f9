// The pick list's start, key loop and moves.
#include "filelist/PickList.h"

#include <algorithm>
#include <array>
#include <vector>

#include "filelist/MemberView.h"
#include "filelist/PickListWindow.h"
#include "toolkit/dos/DosText.h"

namespace qel {
namespace {

constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kEnter = 13;

// Each move ends with the key loop waiting again. Only Home, End and the
// page keys redraw every item line; a one-line move rewrites two lines and
// the indicator, scrolling the rest with one SCROLLAREA.
void moveDown(PickListWindow& w) {
  if (w.c == w.count()) return;
  w.normal();
  ++w.c;
  ++w.p;
  if (w.p > w.rows()) {
    w.p = w.rows();
    ++w.f;
    w.scroll(1);
  }
  w.highlight();
  w.indicator();
}

void moveUp(PickListWindow& w) {
  if (w.c == 1) return;
  w.normal();
  --w.c;
  --w.p;
  if (w.p < 1) {
    w.p = 1;
    --w.f;
    w.scroll(-1);
  }
  w.highlight();
  w.indicator();
}

void firstItem(PickListWindow& w) {
  if (w.c == 1) return;
  w.c = w.p = w.f = 1;
  w.drawAll();
}

void lastItem(PickListWindow& w) {
  if (w.c == w.count()) return;
  w.c = w.count();
  if (w.count() > w.rows()) {
    w.p = w.rows();
    w.f = w.count() - w.rows() + 1;
  } else {
    w.p = w.count();
    w.f = 1;
  }
  w.drawAll();
}

// The page keys keep the bar on its window row; on the first or last page
// the window is simply drawn again.
void pageUp(PickListWindow& w) {
  w.f = std::max(w.f - w.rows(), 1);
  w.c = w.f + w.p - 1;
  w.drawAll();
}

void pageDown(PickListWindow& w) {
  w.f = std::min(w.f + w.rows(), w.count() - w.rows() + 1);
  w.c = w.f + w.p - 1;
  w.drawAll();
}

struct Move {
  int scanCode;
  void (*run)(PickListWindow&);
};
constexpr std::array<Move, 6> kMoves = {{
    {80, moveDown}, {72, moveUp}, {71, firstItem}, {79, lastItem}, {73, pageUp}, {81, pageDown},
}};

// What a member item holds from its 40th character on; the item keeps the
// first 39.
std::vector<std::string> splitMemberNames(std::span<std::string> items) {
  std::vector<std::string> names;
  names.reserve(items.size());
  for (std::string& item : items) {
    names.push_back(item.size() > kMemberShownWidth ? item.substr(kMemberShownWidth) : std::string());
    if (item.size() > kMemberShownWidth) item.resize(kMemberShownWidth);
  }
  return names;
}

std::string nextKey(Console& console) {
  for (;;) {
    std::string key = console.readKey();
    if (!key.empty()) return key;
  }
}

}  // namespace

void PICKLIST(App& app, int top, int left, int itemFg, int frameFg, int bg, int frameStyle, int count,
              int& visibleRows, int width, std::span<std::string> items, std::string_view title, int& currentIndex,
              std::string& tags, int& escapeFlag, int mode, std::string_view archiveName) {
  const bool taggingAllowed = dos::upper(tags) == "Y";
  // Never past the texts the caller gave, however large the count.
  const int n = std::clamp(count, 0, static_cast<int>(items.size()));
  tags.assign(static_cast<std::size_t>(n), '0');
  if (n == 0) {
    currentIndex = 0;
    return;
  }
  items = items.first(static_cast<std::size_t>(n));
  const bool memberMode = mode == kMemberMode;
  const std::vector<std::string> memberNames = memberMode ? splitMemberNames(items) : std::vector<std::string>();
  // Fewer rows than items are shown as the items; at least one row, so the
  // bar stays inside the frame.
  visibleRows = std::clamp(visibleRows, 1, n);

  PickListWindow window(app.console, {top, left, itemFg, frameFg, bg, frameStyle, visibleRows, width, title}, items,
                        tags);
  window.drawFrame();
  window.drawAll();

  for (;;) {
    const std::string key = nextKey(app.console);
    // The first three tests look only at the last character, so an extended
    // key with scan code 27, 32 or 13 counts as Escape, space or Enter.
    const int code = static_cast<unsigned char>(key.back());
    if (code == kEscape) {
      escapeFlag = 1;
      break;
    }
    if (code == kSpace && taggingAllowed) {
      char& flag = tags[static_cast<std::size_t>(window.c - 1)];
      flag = flag == '1' ? '0' : '1';
      window.drawAll();
      continue;
    }
    if (code == kEnter) {
      if (!memberMode) break;
      showMember(app, archiveName, memberNames[static_cast<std::size_t>(window.c - 1)]);
      continue;
    }
    if (key.size() == 1) continue;
    for (const Move& move : kMoves) {
      if (move.scanCode == code) move.run(window);
    }
  }
  currentIndex = window.c;
}

}  // namespace qel
