// A known screen for the terminal tests, drawn on the real terminal device:
// the title banner, a row of glyphs in chosen colours, and row 24 that shows
// how many keys came and the last as the DOS key it became: "KEYS 3: 0:72"
// (extended key 72, Up) or "KEYS 4: 27" (character 27, Escape).
// Ctrl-R hands the terminal to a child that prints a line and waits for
// Enter; Ctrl-V hides or shows the cursor; Ctrl-Q quits. With an argument, the probe writes its pid there.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "toolkit/screen/Console.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/terminal/TerminalDevice.h"

namespace {

constexpr int kEchoRow = 24;

void drawKnownScreen(qel::Console& console) {
  using qel::makeAttribute;
  qel::TITLEBAR(console);
  qel::FASTPRINT(console, "\xB0\xB1\xB2\xDB", 5, 1, makeAttribute(qel::Yellow, qel::Blue));
  qel::FASTPRINT(console, "\x18\x19\x1A\x1B", 5, 10, makeAttribute(qel::White, qel::Red));
  qel::FASTPRINT(console, "\xC9\xCD\xBB\xB3\xC4", 5, 20, makeAttribute(qel::LightRed, qel::Black));
  qel::FASTPRINT(console, "B", 5, 30, makeAttribute(qel::Yellow + 16, qel::Black));
  qel::FASTPRINT(console, "D", 5, 32, makeAttribute(qel::Black, qel::LightGrey));
  qel::FASTPRINT(console, "C", 5, 34, makeAttribute(qel::Cyan, qel::Brown));
  qel::PRINTAT(console, kEchoRow, 1, qel::White, qel::Black, "KEYS 0:");
}

std::string keyText(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') return "0:" + std::to_string(static_cast<unsigned char>(key[1]));
  return std::to_string(static_cast<unsigned char>(key[0]));
}

int childReadsALine() {
  std::fputs("CHILD RAN - press Enter\n", stdout);
  std::fflush(stdout);
  std::string line;
  for (int ch = std::getchar(); ch != EOF && ch != '\n'; ch = std::getchar()) line.push_back(static_cast<char>(ch));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) std::ofstream(argv[1]) << ::getpid() << '\n';
  qel::TerminalDevice terminal;
  qel::Console console(terminal);
  drawKnownScreen(console);
  int count = 0;
  for (;;) {
    // The probe shows what the terminal sends, Ctrl-C included, where QEL
    // itself would end on it.
    std::string key;
    try {
      key = console.readKey();
    } catch (const qel::OperatorBreak&) {
      key = std::string(qel::kCtrlC);
    }
    if (key.empty()) continue;
    if (key == "\x11") return 0;                                           // Ctrl-Q
    if (key == "\x12") {                                                    // Ctrl-R
      console.moveCursor(kEchoRow, 1);  // the child writes from here, over the screen
      console.handOver(childReadsALine);
    }
    if (key == "\x16") {                                                    // Ctrl-V
      console.moveCursor(console.cursor().row, console.cursor().column, !console.cursor().visible);
    }
    const std::string echo = "KEYS " + std::to_string(++count) + ": " + keyText(key);
    qel::PRINTAT(console, kEchoRow, 1, qel::White, qel::Black, echo + std::string(qel::kColumns - echo.size(), ' '));
  }
}
