// The command shell on the real terminal device, for the terminal tests.
// Row 24 shows the current DOS directory and the last run's status:
// "DIR C:\SUB STATUS 0". Ctrl-S starts the operator's shell; Ctrl-O runs the
// command line given as the first argument, its output printed at the
// cursor in rows 10-12; Ctrl-Q quits.
#include <string>

#include "toolkit/screen/Console.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/shell/HostShell.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/terminal/TerminalDevice.h"

namespace {

constexpr int kStatusRow = 24;

void showState(qel::Console& console, const qel::DosFs& fs, int status) {
  const std::string text = "DIR " + qel::GETDIR(fs, "") + " STATUS " + std::to_string(status);
  qel::PRINTAT(console, kStatusRow, 1, qel::White, qel::Black, text + std::string(qel::kColumns - text.size(), ' '));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string commandLine = argc > 1 ? argv[1] : "";
  qel::TerminalDevice terminal;
  qel::Console console(terminal);
  qel::DosFs fs(qel::dos::Drives::fromEnvironment());
  qel::HostShell shell(console, fs);
  qel::PRINTAT(console, 1, 1, qel::Yellow, qel::Blue, "SHELL PROBE");
  showState(console, fs, 0);
  for (;;) {
    const std::string key = console.readKey();
    if (key == "\x11") return 0;  // Ctrl-Q
    if (key == "\x13") showState(console, fs, shell.run(""));  // Ctrl-S
    if (key == "\x0f") {  // Ctrl-O
      console.setColours(qel::LightCyan, qel::Black);
      console.setPrintArea(10, 12);
      const int status = shell.run(commandLine);
      console.resetPrintArea();
      showState(console, fs, status);
    }
  }
}
