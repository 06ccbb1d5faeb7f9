// ConfigPath and the work directory from the command line.
#include "app/StartUp.h"

#include "toolkit/dos/DosErrors.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/screen/Screen.h"
#include "toolkit/dos/routines/TextRoutines.h"
#include "toolkit/dos/routines/TypedDirectory.h"

namespace qel {
namespace {

constexpr std::string_view kConfigName = "QEL.CFG";

// A ConfigPath must name a drive and start at its root: anything else would
// be looked up from the current directory, and QEL.CFG would follow the
// work directory about.
std::optional<std::string> usable(std::string configPath) {
  if (configPath.size() > kMaxFileName) return std::nullopt;
  if (configPath.size() < 3 + kConfigName.size() || configPath[1] != ':' || configPath[2] != '\\') return std::nullopt;
  return configPath;
}

// The caution line for a directory that cannot be the work directory.
std::string cautionText(int status) {
  switch (status) {
    case dos::kPathTooLong: return "Directory " + dos::dosErrorText(status);
    case dos::kAccessDenied: return "Access denied to the sub-directory given as the command line option";
    default: return "Unable to locate the sub-directory given as the command line option";
  }
}

void showDirectoryCaution(App& app, const std::string& directory, int status, const std::string& choice) {
  Console& console = app.console;
  console.setColours(LightRed, Black);
  console.clearScreen();
  app.settings.sound = "Yes";
  ALERTSOUND(console, app.settings.sound);
  console.printLine();
  DIVIDER(console);
  console.printLine();
  console.setColours(LightRed + 16, Black);
  console.print("Caution: ");
  console.setColours(LightRed, Black);
  console.printLine(cautionText(status));
  console.print("         => ");
  console.setColours(Yellow, Black);
  console.printLine(directory);
  console.printLine();
  console.setColours(White, Black);
  console.printLine("         [ " + choice + " ]");
  console.printLine();
  DIVIDER(console);
  console.printLine();
  KEYFLUSH(console);
  PRINTAT(console, 12, 30, LightRed, Black, std::string("\xAF") + std::string(18, ' ') + "\xAE");
  int centre = 40;
  MARQUEE(console, 12, centre, LightBlue, Black, "Press Any Key...");
}

}  // namespace

std::optional<std::string> configPathFor(const DosFs& fs, const std::optional<std::string>& homeDirectory) {
  if (homeDirectory) {
    std::string directory = typedDirectory(fs, *homeDirectory);
    if (directory.empty() || directory.front() == '/' || !DIREXISTS(fs, directory)) return std::nullopt;
    if (directory.back() != '\\') directory += '\\';
    return usable(directory + std::string(kConfigName));
  }
  std::string buffer(80, ' ');
  int length = 0;
  EXEPATH(fs, buffer, length);
  buffer.resize(static_cast<std::size_t>(length));
  int position = 0;
  RINSTR(buffer, "\\", position);
  return usable(buffer.substr(0, static_cast<std::size_t>(position)) + std::string(kConfigName));
}

void settleWorkDirectory(App& app, const std::string& commandTail) {
  const std::string directory = typedDirectory(app.fs, commandTail);
  if (!directory.empty()) {
    const int status = directoryStatus(app.fs, directory);
    if (status == 0) {
      // Only a drive letter with its colon names a drive: a relative "DATA"
      // must not select drive D: and then change directory there.
      const bool namesDrive = directory.size() >= 2 && directory[1] == ':';
      if (namesDrive && directory.front() != GETDRIVE(app.fs).front()) SETDRIVE(app.fs, directory);
      int errorCode = 0;
      CHANGEDIR(app.fs, directory, errorCode);
      return;
    }
    showDirectoryCaution(app, directory, status, "Using default current directory");
  }
  // The directory QEL was started in may itself be deeper than DOS can keep
  // (started without an argument, or the argument refused): the root of its
  // drive is the one sound choice that is always there.
  const std::string current = GETDIR(app.fs, "");
  if (tooLongForCurrent(current)) {
    showDirectoryCaution(app, current, dos::kPathTooLong, "Using the root of drive " + GETDRIVE(app.fs) + " instead");
    int errorCode = 0;
    CHANGEDIR(app.fs, GETDRIVE(app.fs) + "\\", errorCode);
  }
}

}  // namespace qel
