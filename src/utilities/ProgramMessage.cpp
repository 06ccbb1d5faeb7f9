// Taking a program's message off the screen.
#include "utilities/ProgramMessage.h"

#include <algorithm>
#include <vector>

#include "toolkit/screen/Screen.h"
#include "toolkit/shell/Shell.h"

namespace qel {
namespace {

// Rows 24 and 25, below every Utilities frame, are the only rows the program may print into.
constexpr int kBandTop = 24;
constexpr int kBandBottom = 25;
// The blank the Utilities screens leave below their frame: white on black.
constexpr std::uint16_t kBandBlank = makeCell(' ', makeAttribute(White, Black));

// Reads a row's characters back from the cell buffer; trailing blanks are dropped, so an all-blank
// row gives an empty string.
std::string rowText(const Console& console, int row) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) text.push_back(static_cast<char>(cellChar(console.cellAt(row, column))));
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

ProgramRun runForMessage(App& app, std::string_view commandLine) {
  Console& console = app.console;
  Cells& cells = console.cells();
  const auto bandBegin = cells.begin() + cellIndex(kBandTop, 1);
  // One past the last cell of row 25, so the range covers every cell of both rows.
  const auto bandEnd = cells.begin() + cellIndex(kBandBottom, kColumns) + 1;
  // Everything the run can disturb is saved first: the band's cells, the cursor, the colours and
  // the print area.
  const std::vector<std::uint16_t> savedBand(bandBegin, bandEnd);
  const CursorState cursor = console.cursor();
  const int fg = console.foreground(), bg = console.background();
  const int areaTop = console.printAreaTop(), areaBottom = console.printAreaBottom();

  // Blanked first so that whatever is read back afterwards can only be the program's own output.
  std::fill(bandBegin, bandEnd, kBandBlank);
  console.setColours(LightGrey, Black);
  console.setPrintArea(kBandTop, kBandBottom);
  ProgramRun run;
  run.status = app.shell.run(commandLine);
  // Each non-empty row loses its leading blanks and rows are joined by one space: "  Bad command"
  // and "or file name" give "Bad command or file name". A non-empty row always has a non-blank
  // character, so find_first_not_of never returns npos here.
  for (int row = kBandTop; row <= kBandBottom; ++row) {
    const std::string text = rowText(console, row);
    if (text.empty()) continue;
    if (!run.message.empty()) run.message += ' ';
    run.message += text.substr(text.find_first_not_of(' '));
  }

  // Put back in full so the screen QEL drew shows no trace of the run.
  std::copy(savedBand.begin(), savedBand.end(), bandBegin);
  console.setPrintArea(areaTop, areaBottom);
  console.setColours(fg, bg);
  console.moveCursor(cursor.row, cursor.column, cursor.visible);
  return run;
}

}  // namespace qel
