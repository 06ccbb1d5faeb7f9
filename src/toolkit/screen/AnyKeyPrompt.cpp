// The " Press Any Key " line of the full-screen notices.
#include "toolkit/screen/AnyKeyPrompt.h"

#include <string>

#include "toolkit/screen/Screen.h"

namespace qel {

void anyKeyPrompt(Console& console, const AnyKeyLine& line) {
  const std::string gap(static_cast<std::size_t>(line.gap), ' ');
  // Adding 16 to LightRed gives the blinking colour; the angles and the gap blanks share it, and
  // it is left set on return.
  console.setColours(LightRed + 16, Black);
  console.print(std::string(static_cast<std::size_t>(line.indent), ' ') + '\xAF' + gap);
  console.setColours(White, Black);
  console.print(" Press Any Key ");
  console.setColours(LightRed + 16, Black);
  console.print(gap + '\xAE');
  waitForAnyKey(console, line.hideCursor);
}

void waitForAnyKey(Console& console, bool hideCursor) {
  // Moving the cursor to where it already stands, with false, only hides it.
  if (hideCursor) console.moveCursor(console.cursor().row, console.cursor().column, false);
  // An empty readKey result means no key yet, so this polls until one arrives and drops it.
  while (console.readKey().empty()) {
  }
}

}  // namespace qel
