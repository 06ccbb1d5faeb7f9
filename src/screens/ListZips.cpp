// The ZIP file list display.
#include "screens/ListZips.h"

#include <algorithm>
#include <string>

#include "toolkit/screen/AnyKeyPrompt.h"
#include "toolkit/screen/Primitives.h"

namespace qel {

namespace {

// Seventy names at five to a row make fourteen rows of 14-character fields per page.
constexpr int kPerPage = 70;
constexpr int kPerRow = 5;

const std::string kRuleTop = '\xDA' + std::string(68, '\xC4') + '\xBF';
const std::string kRuleBottom = '\xC0' + std::string(68, '\xC4') + '\xD9';

// The two rules are printed back to back, once above the names and once below them.
void printRules(Console& console) {
  console.setColours(DarkGrey, Black);
  console.printLine(kRuleTop);
  console.printLine(kRuleBottom);
}

void printHeader(Console& console, const std::string& workDir) {
  PRINTAT(console, 1, 1, White, Black, "  Current Directory: ");
  console.setColours(Blue, Black);
  console.print("\xB0\xB1\xB2\xDB");
  console.setColours(Yellow, Blue);
  console.print(workDir);
  console.setColours(Blue, Black);
  console.printLine("\xDB\xB2\xB1\xB0");
  console.printLine();
  printRules(console);
}

// Character 175 stands at column 26 and 174 at column 44 on every page.
void printPrompt(Console& console, bool morePages) {
  // "          More...." is 18 characters and is followed by 7 blanks, the same 25 columns the
  // other branch fills with blanks.
  if (morePages) {
    console.setColours(LightBlue, Black);
    console.print("          More....");
    console.setColours(White + 16, Black);
    console.print("       \xAF ");
  } else {
    console.setColours(White + 16, Black);
    console.print(std::string(25, ' ') + "\xAF ");
  }
  console.setColours(LightRed, Black);
  console.print(" Press Any Key ");
  console.setColours(White + 16, Black);
  console.print(" \xAE");
}

}  // namespace

std::string listedName(const std::string& name) {
  // A name of only blanks gives npos, and npos + 1 wraps to 0, leaving it empty. For example,
  // "AB.ZIP" keeps ".ZIP", pads "AB" to 8 and gives "AB      .ZIP". Names under 4 or of 12 or more
  // characters come back only trimmed.
  std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
  if (trimmed.size() >= 12 || trimmed.size() < 4) return trimmed;
  const std::string extension = trimmed.substr(trimmed.size() - 4);
  trimmed.resize(trimmed.size() - 4);
  trimmed.resize(8, ' ');
  return trimmed + extension;
}

void LISTZIPS(App& app, const std::string& workDir, const ZipList::Slots& names, int count) {
  Console& console = app.console;
  count = std::clamp(count, 0, ZipList::kCapacity);
  // For example, 141 names give (141 + 69) / 70 = 3 pages. Zero names still give one page, holding
  // only the header, the rules and the prompt.
  const int pages = count <= kPerPage ? 1 : (count + kPerPage - 1) / kPerPage;
  for (int page = 1; page <= pages; ++page) {
    console.setColours(White, Black);
    console.clearScreen();
    printHeader(console, workDir);

    // Slots are numbered from 1, so page 2 shows names 71 to 140.
    const int first = kPerPage * (page - 1) + 1;
    const int last = std::min(kPerPage * page, count);
    console.setColours(White, Black);
    for (int i = first; i <= last; ++i) {
      std::string field = ' ' + listedName(names[static_cast<std::size_t>(i)]);
      field.resize(14, ' ');
      if (i % kPerRow == 0) {
        console.printLine(field);
      } else {
        console.print(field);
      }
    }
    // A part-filled last row is ended here; a full row was already ended by its fifth name, and an
    // empty page adds nothing.
    if (last >= first && last % kPerRow != 0) console.printLine();

    printRules(console);
    console.printLine();
    // "More...." shows only while names remain beyond this page.
    printPrompt(console, last < count);
    waitForAnyKey(console, true);
  }
}

}  // namespace qel
