// Bytes the terminal device writes to the terminal: a one-cell change, a
// typical screen update, and a full repaint, for a 256-colour and an
// 8-colour terminal type, measured side by side on a pseudo-terminal.
#include <cstdio>
#include <string>

#include "filelist/ListWindow.h"
#include "support/Pty.h"
#include "toolkit/screen/Console.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/terminal/TerminalDevice.h"

namespace {

// A busy QEL-like screen: banner, panels, a menu, a framed list.
void drawTypicalScreen(qel::Console& console) {
  using namespace qel;
  WIPESCREEN(console, 15);
  TITLEBAR(console);
  DRAWBOX(console, 5, 1, 20, 40, LightBlue, Blue);
  for (int row = 6; row <= 19; ++row) PRINTAT(console, row, 3, White, Blue, "Setting " + std::to_string(row) + ": ");
  LINEBOX(console, 5, 45, 20, 78, 6, White, Magenta, " Files ");
  for (int row = 6; row <= 19; ++row) FASTPRINT(console, "ARCHIVE" + std::to_string(row) + ".ZIP", row, 47, makeAttribute(Yellow, Magenta));
  for (int item = 0; item < 4; ++item) {
    int column = 3 + item * 19;
    TWOTONE(console, 22, column, makeAttribute(LightRed, Black), makeAttribute(White, Black), " 1| - Menu item |");
  }
}

struct Figures {
  std::size_t repaint, oneCell, row, nothing;
};

Figures measure(const char* terminalType) {
  qel::testing::Pty pty;
  qel::TerminalDevice device(pty.slave(), pty.slave(), terminalType);
  qel::Console console(device);
  drawTypicalScreen(console);
  console.present();
  pty.output();  // the wipe's passes and the first picture
  Figures f{};
  console.present();
  f.nothing = pty.output().size();
  qel::FASTPRINT(console, "*", 10, 47, qel::makeAttribute(qel::LightRed, qel::Magenta));
  console.present();
  f.oneCell = pty.output().size();
  qel::PRINTAT(console, 22, 11, qel::Yellow, qel::Blue, std::string(69, ' '));
  qel::PRINTAT(console, 22, 11, qel::Yellow, qel::Blue, "Processing ARCHIVE7.ZIP");
  console.present();
  f.row = pty.output().size();
  device.invalidate();
  console.present();
  f.repaint = pty.output().size();
  return f;
}

}  // namespace

int main() {
  std::printf("%-16s %10s %10s %10s %12s %12s %12s\n", "terminal", "unchanged", "one cell", "status row",
              "full repaint", "cell/repaint", "row/repaint");
  for (const char* type : {"xterm-256color", "screen"}) {
    const Figures f = measure(type);
    const auto ratio = [&](std::size_t part) { return static_cast<double>(part) / static_cast<double>(f.repaint); };
    std::printf("%-16s %10zu %10zu %10zu %12zu %12.4f %12.4f\n", type, f.nothing, f.oneCell, f.row, f.repaint,
                ratio(f.oneCell), ratio(f.row));
  }
  return 0;
}
