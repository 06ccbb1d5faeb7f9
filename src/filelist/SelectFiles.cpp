// The selective file processing screen.
#include "filelist/SelectFiles.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "filelist/PickList.h"
#include "toolkit/screen/Primitives.h"

namespace qel {
namespace {

constexpr int kKeyAttribute = 28;          // light red on blue
constexpr int kDescriptionAttribute = 23;  // light grey on blue

// The key panel, rows 11-19 from column 8: key and description for TWOTONE,
// each description padded so that its words start at column 22.
struct KeyLine {
  int row;
  std::string_view text;
};
constexpr std::array<KeyLine, 9> kKeyPanel = {{
    {11, "\x18|             Move UP one file|"},
    {12, "\x19|             Move DOWN one file|"},
    {13, "PAGE UP|       Move UP one page|"},
    {14, "PAGE DOWN|     Move DOWN one page|"},
    {15, "HOME|          First file|"},
    {16, "END|           Last file|"},
    {17, "SPACE|         Tag/Untag file|"},
    {18, "ENTER|         Accept current selection|"},
    {19, "ESC|           Abort selection and exit|"},
}};

void drawScreen(Console& console) {
  WIPESCREEN(console, 15);
  console.setColours(LightGrey, Blue);
  console.clearScreen();
  TITLEBAR(console);
  console.moveCursor(console.cursor().row, console.cursor().column, false);
  PRINTAT(console, 5, 0, White, Black, " Selective File Processing ");
  PRINTAT(console, 8, 8, Yellow, Blue, "Valid Keys");
  PRINTAT(console, 9, 8, Yellow, Blue, std::string(10, '\xC4'));
  for (const KeyLine& line : kKeyPanel) {
    // TWOTONE is handed a variable, reset to 8 for each line, so every line starts at the same
    // column whatever TWOTONE does with it.
    int column = 8;
    TWOTONE(console, line.row, column, kKeyAttribute, kDescriptionAttribute, line.text);
  }
  PRINTAT(console, 21, 8, Yellow, Blue, "Caution:");
  PRINTAT(console, 22, 8, LightGrey, Blue, "Exiting and re-entering the Selection screen");
  PRINTAT(console, 23, 8, LightGrey, Blue, "will clear all previously tagged files.");
}

}  // namespace

int SELECTFILES(App& app, ZipList::Slots& names, int foundCount, ZipList::Slots& selection) {
  Console& console = app.console;
  drawScreen(console);

  // Slot 0 is never used; the list's names are slots 1..foundCount.
  const int n = std::clamp(foundCount, 0, ZipList::kCapacity);
  // PICKLIST reduces this to n when there are fewer names.
  int visibleRows = 12;
  int currentIndex = 0;
  int escapeFlag = 0;
  // "Y" allows tagging; on return the string holds one flag per name. With no names PICKLIST
  // returns at once with it empty, so the loop below does not run and 0 comes back.
  std::string tags = "Y";
  // Frame at row 9, column 58 in style 6 (style 2 with a shadow), 12 columns for the names; mode 0
  // lets Enter end the list. The span skips slot 0.
  PICKLIST(app, 9, 58, White, White, Magenta, 6, n, visibleRows, 12,
           std::span(names).subspan(1, static_cast<std::size_t>(n)), "", currentIndex, tags, escapeFlag, 0, "");

  int count = 0;
  // After Escape the selection is left as it was and 0 is returned.
  if (escapeFlag == 0) {
    for (int i = 1; i <= n; ++i) {
      // Tagged names fill selection from slot 1 in list order; slots past count keep what they
      // held.
      if (tags[static_cast<std::size_t>(i - 1)] == '1') selection[static_cast<std::size_t>(++count)] = names[static_cast<std::size_t>(i)];
    }
  }
  // The screen is wiped on either way out.
  WIPESCREEN(console, 15);
  return count;
}

}  // namespace qel
