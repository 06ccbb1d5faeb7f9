// The scan's scrolling log.
#include "processing/panels/ScanLog.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/screen/AnyKeyPrompt.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/screen/Screen.h"

namespace qel {
namespace {

constexpr int kBlinkingLightRed = LightRed + 16;

// A finding takes as many rows as it needs, so that the whole reason shows
// as it does in QEL.LOG. Rows break at blanks and keep column 80 free, as
// every line of the log does; a word longer than a row is cut.
constexpr std::size_t kRowRoom = kColumns - 1;

std::vector<std::string> findingRows(const std::string& text) {
  std::vector<std::string> rows;
  std::string_view rest = text;
  while (rest.size() > kRowRoom) {
    std::size_t cut = rest.rfind(' ', kRowRoom);
    if (cut == std::string_view::npos || cut == 0) cut = kRowRoom;
    rows.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  }
  rows.emplace_back(rest);
  return rows;
}

}  // namespace

void ScanLog::scanStarting(std::size_t count) {
  Console& console = app_.console;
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

void ScanLog::archiveStarting(std::size_t, const std::string& name) {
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
  console.present();
}

void ScanLog::programOutput(std::string_view text) {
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
  for (const ScanFinding& finding : findings) {
    for (const std::string& row : findingRows(finding.text())) console.printLine(row);
  }
  console.moveCursor(console.cursor().row, console.cursor().column, false);
  console.printLine();
  console.setColours(kBlinkingLightRed, Black);
  ALERTSOUND(console, app_.settings.sound);
  anyKeyPrompt(console, AnyKeyLine{29, 0, false});
}

}  // namespace qel
