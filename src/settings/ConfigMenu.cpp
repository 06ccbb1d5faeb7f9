// CONFIGMENU: question screen, summary screen, saving.
#include "settings/ConfigMenu.h"

#include <algorithm>
#include <array>

#include "settings/ConfigFile.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/screen/Screen.h"

namespace qel {
namespace {

// These are the rows between the rules drawn at rows 7 and 21. Answers print and scroll only
// inside this band.
constexpr int kBandTop = 8;
constexpr int kBandBottom = 20;
const std::string kMenuTitle = " Configurations Menu ";

// This is used for settings stored in negative form. Answering "Yes" to "Allow Memory Checking"
// stores noMemCheck as "No". Any answer other than "Yes" is stored as "Yes".
std::string inverted(const std::string& answer) { return isYes(answer) ? "No" : "Yes"; }

// A file name typed at the cursor in the current colours. Backspace removes
// the last character; a double quote is refused, since QEL.CFG could not
// hold it.
std::string readFileName(Console& console) {
  std::string line;
  for (;;) {
    const std::string key = console.readKey();
    // Keys reported as more than one character are ignored.
    if (key.size() != 1) continue;
    const auto ch = static_cast<unsigned char>(key[0]);
    if (ch == 13) return line;
    // To erase, the cursor steps back one column, a blank overwrites the character, and the cursor
    // steps back again so the next character lands in the freed column.
    if (ch == 8) {
      if (!line.empty()) {
        line.pop_back();
        const CursorState cursor = console.cursor();
        console.moveCursor(cursor.row, cursor.column - 1);
        console.print(" ");
        console.moveCursor(cursor.row, cursor.column - 1);
      }
      continue;
    }
    // Control bytes, DEL and double quotes are dropped silently. So is any character once the line
    // already holds kMaxSettingFileName characters, so the name never grows past 14.
    if (ch < 32 || ch == 127 || ch == '"' || line.size() >= kMaxSettingFileName) continue;
    line.push_back(static_cast<char>(ch));
    console.print(key);
  }
}

// Only blanks are trimmed, and only ASCII letters are upper-cased; other bytes pass unchanged. "
// note.txt " becomes "NOTE.TXT". All blanks give "", which the callers treat as a cancel.
std::string trimmedUpper(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // find_last_not_of must succeed here, because find_first_not_of already found a non-blank.
  std::string result = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  return result;
}

// Question and answer inside the band.
class QuestionBand {
 public:
  explicit QuestionBand(Console& console) : console_(console) {}

  std::string ask(const std::string& label, const std::string& text) {
    console_.setColours(Yellow, Black);
    console_.print(label);
    console_.setColours(White, Black);
    console_.print(text);
    // Only the first question moves the cursor with the flag true. cursorShown_ keeps later
    // questions from repeating it.
    if (!cursorShown_) {
      console_.moveCursor(console_.cursor().row, console_.cursor().column, true);
      cursorShown_ = true;
    }
    std::string answer;
    // GETYESNO fills answer. It is then echoed in light red after the question, and the line ends.
    GETYESNO(console_, answer);
    console_.setColours(LightRed, Black);
    console_.printLine(answer);
    return answer;
  }

  // The file-name prompt; the name trimmed and in upper case, "" when cancelled.
  std::string askFileName(const std::string& prompt) {
    console_.setColours(White, Black);
    console_.print(prompt);
    console_.setColours(Yellow, Black);
    console_.print("> ");
    console_.setColours(LightRed, Black);
    const std::string name = trimmedUpper(readFileName(console_));
    // The cancel is shown on the prompt's own line before that line ends.
    if (name.empty()) console_.print("Cancelled");
    console_.printLine();
    return name;
  }

  void emptyLine() {
    console_.setColours(Yellow, Black);
    console_.printLine();
  }

 private:
  Console& console_;
  bool cursorShown_ = false;
};

void drawQuestionScreen(Console& console) {
  console.setColours(White, Blue);
  console.clearScreen();
  TITLEBAR(console);
  console.moveCursor(5, 28, false);
  PRINTAT(console, 5, 28, White, Black, kMenuTitle);
  PRINTAT(console, 7, 1, LightBlue, Black, std::string(80, '\xC4'));
  PRINTAT(console, 21, 1, LightBlue, Black, std::string(80, '\xC4'));
  PRINTAT(console, 23, 20, LightGrey, Blue, "Type ");
  PRINTAT(console, 23, 25, White, Blue, "<Enter>");
  PRINTAT(console, 23, 32, LightGrey, Blue, " for default 'Yes' answer");
  console.setColours(White, Black);
  // The print area is narrowed to the band, so answers scroll between the rules and leave the
  // title and help line in place.
  console.setPrintArea(kBandTop, kBandBottom);
  console.clearPrintArea();
}

void askQuestions(Console& console, Settings& copies) {
  QuestionBand band(console);

  // A "Yes" followed by an empty or cancelled name is turned back into "No", with commentFile left
  // empty.
  if (isYes(band.ask("  [1] ", "Add ZIP comments to processed files...............(Y/n)? "))) {
    copies.addComment = "Yes";
    copies.commentFile = band.askFileName("      Enter the ZIP comment FILENAME.EXT ");
    if (copies.commentFile.empty()) copies.addComment = "No";
  } else {
    copies.addComment = "No";
  }
  band.emptyLine();

  if (isYes(band.ask("  [2] ", "Insert a BBS ad file to .ZIPs.....................(Y/n)? "))) {
    copies.insertAd = "Yes";
    copies.adFile = band.askFileName("      Enter the BBS ad FILENAME.EXT ");
    if (copies.adFile.empty()) copies.insertAd = "No";
  } else {
    copies.insertAd = "No";
    // The ad file name is emptied here too, so the file stores an empty item for it.
    copies.adFile.clear();
  }
  band.emptyLine();

  // The answer is stored as GETYESNO returned it.
  copies.keepDate = band.ask("  [3] ", "Keep same ZIP date after processing...............(Y/n)? ");
  band.emptyLine();

  copies.useScan = band.ask("  [4] ", "Use McAfee Associates' virus SCAN program.........(Y/n)? ");
  // Options (a) to (c) are only asked when the scan is on. Otherwise they are emptied, so the
  // summary shows "N/A" and the file stores empty items.
  if (isYes(copies.useScan)) {
    copies.noMemCheck = inverted(band.ask("      (a) ", "Allow Memory Checking during SCAN   (Y/n)? "));
    copies.scanAll = band.ask("      (b) ", "Scan all files including data files (Y/n)? ");
    copies.noReport = inverted(band.ask("      (c) ", "Generate Report on virus after SCAN (Y/n)? "));
  } else {
    copies.noMemCheck.clear();
    copies.scanAll.clear();
    copies.noReport.clear();
  }
  band.emptyLine();

  copies.sound = band.ask("  [5] ", "Allow sound during file processing................(Y/n)? ");
  band.emptyLine();

  copies.delay = band.ask("  [6] ", "Keep 1 second delay loop between files............(Y/n)? ");
}

// A scan option's summary value: "N/A" when not asked; inverted options
// hold "Yes" for the answer "No".
std::string scanOption(const std::string& copy, bool invertedOption) {
  // For example, noMemCheck "No" with invertedOption true gives false != true, which is "Yes"
  // (memory checking allowed). scanAll "Yes" with invertedOption false gives "Yes".
  if (copy.empty()) return "N/A";
  return isYes(copy) != invertedOption ? "Yes" : "No";
}

void drawSummary(Console& console, const Settings& copies) {
  // The band's print area is lifted first so the summary can draw over the whole screen.
  console.resetPrintArea();
  WIPESCREEN(console, 15);
  TITLEBAR(console);
  DRAWBOX(console, 5, 1, 23, 80, LightBlue, Blue);
  console.moveCursor(6, 28, false);
  PRINTAT(console, 6, 28, White, Black, kMenuTitle);
  PRINTAT(console, 7, 2, LightBlue, Blue, std::string(78, '\xC4'));

  const bool comment = isYes(copies.addComment);
  const bool ad = isYes(copies.insertAd);
  struct Line {
    int row, column;
    std::string label, value;
  };
  // Options [1] and [2] show the file name when they are on, otherwise "No". The three scan
  // options are indented to column 7.
  const std::array<Line, 9> lines = {{
      {8, 4,
       comment ? "[1] File to add as ZIP comment................. "
               : "[1] Add comment text file to .ZIPs............. ",
       comment ? copies.commentFile : "No"},
      {9, 4,
       ad ? "[2] File to insert as BBS advertisement........ "
          : "[2] Insert BBS advertisement file.............. ",
       ad ? copies.adFile : "No"},
      {10, 4, "[3] Keep old ZIP file date after processing.... ", copies.keepDate},
      {11, 4, "[4] Use McAfee Associates' virus SCAN.......... ", copies.useScan},
      {12, 7, "(a) Allow Memory Checking................... ", scanOption(copies.noMemCheck, true)},
      {13, 7, "(b) Scan all files including data........... ", scanOption(copies.scanAll, false)},
      {14, 7, "(c) Generate report after SCAN.............. ", scanOption(copies.noReport, true)},
      {15, 4, "[5] Allow sound during file processing......... ", copies.sound},
      {16, 4, "[6] Keep 1 second delay loop between files..... ", copies.delay},
  }};
  for (const Line& line : lines) {
    // The label is printed in white. The value follows at the cursor in light red, and printLine
    // moves on to the next row.
    PRINTAT(console, line.row, line.column, White, Blue, line.label);
    console.setColours(LightRed, Blue);
    console.printLine(line.value);
  }
}

// Writes the file, asking first when it exists; the outcome shows on row 20.
void saveSettings(App& app, const std::string& configPath) {
  Console& console = app.console;
  std::string save;
  // A file that does not exist yet is written without asking.
  const bool exists = FILEEXISTS(app.fs, configPath);
  if (exists) {
    console.moveCursor(20, 4, true);
    PRINTAT(console, 20, 4, White, Blue, "Save settings to disk........ (Y/n)? ");
    GETYESNO(console, save);
    console.setColours(LightRed, Blue);
    console.print(save);
  }
  // When the operator declines, nothing is written and no outcome message is shown.
  if (exists && !isYes(save)) return;
  // This writes app.settings, which the caller has already replaced with the confirmed answers.
  const bool saved = writeConfigFile(app.fs, configPath, app.settings);
  console.moveCursor(20, 50, false);
  if (saved) {
    PRINTAT(console, 20, 50, White, Blue, "* Configuration file saved *");
  } else {
    PRINTAT(console, 20, 50, Yellow, Blue, "* Could NOT save QEL.CFG! *");
  }
}

}  // namespace

void CONFIGMENU(App& app, const std::string& configPath) {
  Console& console = app.console;
  Settings& copies = app.configCopies;
  // The status is set before anything else, so every early return leaves "Not Done".
  app.ConfigStatus = "Not Done";

  drawQuestionScreen(console);
  askQuestions(console, copies);
  drawSummary(console, copies);

  console.moveCursor(19, 4, true);
  PRINTAT(console, 19, 4, White, Blue, "Are all parameters correct... (Y/n)? ");
  // The alert follows the sound setting in force, not the answer just given.
  ALERTSOUND(console, app.settings.sound);
  std::string correct;
  GETYESNO(console, correct);
  console.setColours(LightRed, Blue);
  console.printLine(correct);
  // On rejection, app.settings is untouched and the answers stay in configCopies.
  if (!isYes(correct)) {
    app.ConfigStatus = "Not Done";
    return;
  }

  // Settings are replaced before the write, so they hold for this run even if saving fails.
  app.settings = copies;
  saveSettings(app, configPath);

  console.moveCursor(console.cursor().row, console.cursor().column, false);
  PRINTAT(console, 22, 54, White, Blue, std::string("\xAF") + std::string(18, ' ') + "\xAE");
  // 64 lies in the middle of columns 54 to 73, the twenty-column span drawn on row 22.
  int centre = 64;
  MARQUEE(console, 22, centre, LightRed, Blue, "Press Any Key...");
  app.ConfigStatus = "Done";
  // The answers are emptied only after a confirmed dialogue.
  copies = Settings{};
}

}  // namespace qel
