// The member view.
#include "filelist/MemberView.h"

#include <array>
#include <cstdint>

#include "filelist/ListWindow.h"
#include "toolkit/screen/Screen.h"
#include "toolkit/shell/CommandLine.h"
#include "toolkit/shell/Shell.h"

namespace qel {

std::string memberViewCommand(std::string_view archiveName, std::string_view memberName) {
  return "PKUNZIP -cm " + commandWord(archiveName) + " " + commandWord(memberName);
}

// Only an 80 by 25 screen gets past the size test, so the fixed buffer below always holds every
// row saved; a device whose rows are unknown reports 0 and is refused before anything is touched.
bool showMember(App& app, std::string_view archiveName, std::string_view memberName) {
  Console& console = app.console;
  int columns = 0, rows = 0, pageSize = 0;
  SCREENSIZE(console, columns, rows, pageSize);
  if (columns != kColumns || rows != kRows) return false;

  // Room for 25 rows of 80 cells, one cell spare as the list has always had.
  std::array<std::uint16_t, kCellCount + 1> saved{};
  // The cursor is taken before the screen is cleared and the view runs, as both move it.
  const CursorState cursor = console.cursor();
  SAVEROWS(console, 1, kRows, saved);
  console.setColours(White, Black);
  console.clearScreen();
  // The command's result is not examined before the rows are put back.
  app.shell.runInteractive(memberViewCommand(archiveName, memberName));
  RESTOREROWS(console, 1, kRows, saved);
  console.moveCursor(cursor.row, cursor.column, cursor.visible);
  return true;
}

}  // namespace qel
