// The toolkit tour: title banner, a framed menu, a shadowed line box, the
// marquee prompt and a key echo.
#include "Demo.h"

#include <array>
#include <string>

#include "filelist/ListWindow.h"
#include "toolkit/Primitives.h"

namespace qel {

namespace {

// Names for the scan codes describe recognises; a code missing here is still reported, just
// without a name.
struct KeyName { int scan; const char* name; };
constexpr std::array<KeyName, 16> kKeyNames = {{
    {72, "Up"}, {80, "Down"}, {75, "Left"}, {77, "Right"}, {71, "Home"}, {79, "End"},
    {73, "PgUp"}, {81, "PgDn"}, {82, "Insert"}, {83, "Delete"}, {59, "F1"}, {68, "F10"},
    {133, "F11"}, {134, "F12"}, {15, "Shift-Tab"}, {115, "Ctrl-Left"},
}};

// A two-byte key starting with NUL is an extended key: "\0H" gives scan 72 and "extended key, scan
// code 72 (Up)". Otherwise the first byte is used, and from 32 up the key is quoted, so "A" gives
// "key code 65 'A'". The key must not be empty.
std::string describe(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') {
    const int scan = static_cast<unsigned char>(key[1]);
    std::string text = "extended key, scan code " + std::to_string(scan);
    for (const KeyName& k : kKeyNames) {
      if (k.scan == scan) text += std::string(" (") + k.name + ")";
    }
    return text;
  }
  // The cast keeps bytes above 127 as 128 to 255 instead of negative numbers.
  const int code = static_cast<unsigned char>(key[0]);
  std::string text = "key code " + std::to_string(code);
  if (code >= 32) text += std::string(" '") + key + "'";
  return text;
}

void drawScreen(Console& console) {
  WIPESCREEN(console, 15);
  TITLEBAR(console);
  DRAWBOX(console, 5, 3, 13, 44, LightBlue, Blue);
  PRINTAT(console, 6, 14, White, Blue, "Screen toolkit demonstration");
  const std::array<const char*, 5> menu = {" 1| - Title banner|", " 2| - Framed box with a menu|",
                                           " 3| - Line box with a shadow|", " 4| - Marquee prompt|",
                                           " 5| - Keys read as DOS keys|"};
  for (std::size_t i = 0; i < menu.size(); ++i) {
    int column = 6;
    TWOTONE(console, 8 + static_cast<int>(i), column, makeAttribute(LightRed, Blue), makeAttribute(White, Blue), menu[i]);
  }
  LINEBOX(console, 6, 52, 13, 76, 6, White, Magenta, " Glyphs ");
  FASTPRINT(console, "Shades  \xB0\xB0 \xB1\xB1 \xB2\xB2 \xDB\xDB", 8, 54, makeAttribute(White, Magenta));
  FASTPRINT(console, "Arrows  \x18 \x19 \x1A \x1B", 9, 54, makeAttribute(White, Magenta));
  FASTPRINT(console, "Boxes   \xC9\xCD\xBB \xDA\xC4\xBF", 10, 54, makeAttribute(White, Magenta));
  FASTPRINT(console, "Blink", 11, 54, makeAttribute(Yellow + 16, Magenta));
  // Sixteen swatches of two full blocks each, four columns apart from column 8, so colour 15 sits
  // at column 68.
  for (int colour = 0; colour < 16; ++colour) {
    FASTPRINT(console, "\xDB\xDB", 16, 8 + colour * 4, makeAttribute(colour, Black));
  }
  PRINTAT(console, 18, 0, LightGrey, Black, "The sixteen DOS colours");
  PRINTAT(console, 22, 55, Yellow, Blue, "\xAF                   \xAE");
}

}  // namespace

int runDemo(Console& console) {
  drawScreen(console);
  int centre = 66;
  MARQUEE(console, 22, centre, Yellow, Blue, "Press Any Key...");
  // Once the marquee returns, the same row between the two arrow glyphs is reused for the echo
  // instructions.
  PRINTAT(console, 22, 55, Yellow, Blue, "\xAF Type keys; Esc ends\xAE");
  PRINTAT(console, 20, 3, White, Black, "Last key:");
  console.moveCursor(20, 13, true);
  for (;;) {
    const std::string key = console.readKey();
    // Empty reads are skipped so describe never looks at the first byte of an empty key.
    if (key.empty()) continue;
    // The 50 trailing spaces clear what is left of a longer earlier description.
    PRINTAT(console, 20, 13, LightCyan, Black, describe(key) + std::string(50, ' '));
    console.moveCursor(20, 13, true);
    // Escape is itself described before the loop ends, so the last echo shows key code 27.
    if (key == "\x1b") break;
  }
  // The demo screen is wiped before the status 0 is returned.
  WIPESCREEN(console, 15);
  return 0;
}

}  // namespace qel
