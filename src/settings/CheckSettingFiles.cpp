// CHECKSETTINGFILES and its caution blocks.
#include "settings/CheckSettingFiles.h"

#include "toolkit/screen/AnyKeyPrompt.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/screen/Screen.h"

namespace qel {
namespace {

// The two texts that make one caution block different from the other.
struct MissingFile {
  const char* what;      // after "Caution -"
  const char* outcome;   // what this session does without it
};

constexpr MissingFile kCommentFile{" Unable to locate ZIP comment file!",
                                   "          No comment file will be added this session."};
constexpr MissingFile kAdFile{" Unable to locate BBS ad file!",
                              "          No ad file will be inserted to ZIPs this session."};

// One caution block from the cursor's row down, ending with a divider.
void printCaution(Console& console, const MissingFile& file, const std::string& path) {
  // Each block opens with a blank line, so a second block stands apart from the first.
  console.setColours(LightRed, Black);
  console.printLine();
  console.print("Caution -");
  console.setColours(White, Black);
  console.printLine(file.what);
  console.printLine();
  console.print("          => ");
  console.setColours(LightGrey, Black);
  console.printLine(path);
  console.printLine();
  console.setColours(Yellow, Black);
  console.printLine(file.outcome);
  console.printLine();
  console.setColours(LightGrey, Black);
  console.printLine("        * Please copy the appropriate file to this directory *");
  console.printLine();
  DIVIDER(console);
}

// Only the first caution clears the screen; a second one is printed below it.
void startCautionScreen(Console& console) {
  console.setColours(White, Black);
  console.clearScreen();
  DIVIDER(console);
}

}  // namespace

void CHECKSETTINGFILES(App& app) {
  Console& console = app.console;
  // The setting's file names are joined straight onto this directory, with nothing added between
  // them.
  const std::string directory = app.programDirectory();
  bool cautionShown = false;

  // Checked only while a comment is wanted. A missing file turns the setting to "No" in
  // app.settings, so the later steps skip the comment.
  if (isYes(app.settings.addComment) && !FILEEXISTS(app.fs, directory + app.settings.commentFile)) {
    console.beep();
    console.beep();
    startCautionScreen(console);
    printCaution(console, kCommentFile, directory + app.settings.commentFile);
    app.settings.addComment = "No";
    cautionShown = true;
  }

  if (isYes(app.settings.insertAd)) {
    const std::string path = directory + app.settings.adFile;
    if (FILEEXISTS(app.fs, path)) {
      // Set only when the ad file is found; otherwise AdFilePath is left as it was.
      app.AdFilePath = path;
    } else {
      console.beep();
      console.beep();
      // When the comment caution is already on the screen, the ad caution is printed under it
      // rather than on a cleared screen.
      if (!cautionShown) startCautionScreen(console);
      printCaution(console, kAdFile, path);
      app.settings.insertAd = "No";
      cautionShown = true;
    }
  }

  // The key prompt comes only after at least one caution; with both files present, nothing is
  // drawn and the function returns at once.
  if (cautionShown) {
    console.setColours(LightRed + 16, Black);
    console.printLine();
    console.printLine();
    anyKeyPrompt(console);
  }
}

}  // namespace qel
