// The scan's scrolling log.
#include "processing/ScanLog.h"

#include <string>

#include "toolkit/screen/AnyKeyPrompt.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/screen/Screen.h"

namespace qel {
namespace {

// Light red plus 16 is the blinking form, the same sum StatusPanel uses for its "Working" colour.
constexpr int kBlinkingLightRed = LightRed + 16;

}  // namespace

void ScanLog::scanStarting(int count) {
  Console& console = app_.console;
  // The screen is cleared in light grey on black before the title bar is drawn.
  console.setColours(LightGrey, Black);
  console.clearScreen();
  TITLEBAR(console);
  console.setColours(White, Black);
  console.print("Performing virus SCAN on");
  console.setColours(LightRed, Black);
  console.print(" " + std::to_string(count) + " ");
  console.setColours(White, Black);
  console.printLine(".ZIP files.....");
  console.printLine();
}

// The index is not used; the name is printed as the list holds it, blanks included.
void ScanLog::archiveStarting(int, const std::string& name) {
  Console& console = app_.console;
  console.printLine();
  DIVIDER(console);
  console.setColours(kBlinkingLightRed, Black);
  ALERTSOUND(console, app_.settings.sound);
  console.print("UNZIP'ing & SCANning: ");
  console.setColours(White, Black);
  console.printLine(name);
  DIVIDER(console);
  console.printLine();
  // Presenting here makes the header visible before the unpack and SCAN start, which may take a
  // while.
  console.present();
}

void ScanLog::programOutput(std::string_view text) {
  // Each piece goes to the output area and is presented at once, so SCAN's lines scroll as they
  // arrive. programEnded lets the output area finish what it holds.
  output_.write(text);
  app_.console.present();
}

void ScanLog::programEnded() { output_.finish(); }

void ScanLog::scanEnded(const std::vector<ScanFinding>& findings) {
  Console& console = app_.console;
  if (console.cursor().column != 1) console.printLine();  // SCAN's last line may lack its end
  console.printLine();
  console.setColours(White, Black);
  console.printLine();
  DIVIDER(console);
  console.setColours(LightRed, Black);
  console.printLine(std::string(28, ' ') + "Virus SCAN completed!");
  DIVIDER(console);
  console.setColours(LightRed, Black);
  // Each finding is cut to at most kColumns - 1 characters.
  for (const ScanFinding& finding : findings) console.printLine(finding.text().substr(0, kColumns - 1));
  console.moveCursor(console.cursor().row, console.cursor().column, false);
  console.printLine();
  console.setColours(kBlinkingLightRed, Black);
  ALERTSOUND(console, app_.settings.sound);
  // Waits for a key before returning, so the findings stay on screen until the sysop presses one.
  anyKeyPrompt(console, AnyKeyLine{29, 0, false});
}

}  // namespace qel
