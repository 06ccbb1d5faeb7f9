// LOADSETTINGS and its missing-file screen.
#include "settings/LoadSettings.h"

#include <optional>

#include "settings/ConfigFile.h"
#include "settings/ConfigMenu.h"
#include "toolkit/screen/AnyKeyPrompt.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/screen/Screen.h"

namespace qel {
namespace {

void showMissingFileScreen(Console& console) {
  console.setColours(LightRed, Black);
  console.clearScreen();
  console.printLine();
  console.printLine("    * * *  Unable to locate QEL.CFG configuration file  * * *");
  console.printLine();
  console.setColours(White, Black);
  console.printLine("             Please configure QEL before proceeding");
  console.setColours(LightRed + 16, Black);
  KEYFLUSH(console);
  console.printLine();
  console.printLine();
  anyKeyPrompt(console);
}

// The settings of a usable file; a file that is not usable is deleted.
std::optional<Settings> readUsableFile(App& app) {
  // A missing file is not an unusable one, so nothing is deleted in that case.
  if (!FILEEXISTS(app.fs, app.ConfigPath)) return std::nullopt;
  const std::optional<std::string> text = readDosFile(app.fs, app.ConfigPath);
  std::optional<Settings> settings;
  if (text) {
    const std::vector<std::string> items = configItems(*text);
    // The first item must be exactly "3.0". Only then are the items turned into settings, and
    // fewer than twelve still gives nullopt.
    if (!items.empty() && items.front() == kConfigVersion) settings = settingsFromItems(items);
  }
  // An unreadable, wrong-version or short file is deleted. Once it is gone, the dialogue's save
  // finds no file and writes without the overwrite question.
  if (!settings) deleteDosFile(app.fs, app.ConfigPath);
  return settings;
}

}  // namespace

void LOADSETTINGS(App& app) {
  if (std::optional<Settings> settings = readUsableFile(app)) {
    app.settings = *settings;
    return;
  }
  showMissingFileScreen(app.console);
  // The dialogue repeats until it is confirmed. Answers from a rejected round stay in
  // configCopies.
  do {
    CONFIGMENU(app, app.ConfigPath);
  } while (app.ConfigStatus != "Done");
}

}  // namespace qel
