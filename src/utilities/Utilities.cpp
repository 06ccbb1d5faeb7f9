// The Utilities menu's passes.
#include "utilities/Utilities.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "filelist/PickList.h"
#include "toolkit/screen/AnyKeyPrompt.h"
#include "toolkit/screen/Primitives.h"
#include "utilities/DeleteMembers.h"
#include "utilities/ListMembers.h"
#include "utilities/UtilitiesFrame.h"

namespace qel {
namespace {

// Room inside the box on a line from column 5.
constexpr std::size_t kMessageRoom = 79 - 5 + 1;

std::string withoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// The archive list: every name found, no tagging. The chosen name without
// its trailing blanks, or nothing after Escape.
std::optional<std::string> chooseArchive(App& app, std::vector<std::string> names) {
  int rows = 12, index = 0, escapeFlag = 0;
  std::string tags = "N";
  PICKLIST(app, 8, 56, White, White, Magenta, 6, static_cast<int>(names.size()), rows, 12, names, "", index, tags,
           escapeFlag, 0, "");
  if (escapeFlag == 1 || index < 1) return std::nullopt;
  return withoutTrailingBlanks(names[static_cast<std::size_t>(index - 1)]);
}

// "Label NAME" followed by trailer, on row 8 from column 5, the name in
// light red; the cursor is left hidden on the next line.
void archiveLine(Console& console, int labelFg, std::string_view label, std::string_view name,
                 std::string_view trailer) {
  PRINTAT(console, 8, 5, labelFg, Blue, label);
  console.moveCursor(8, 5 + static_cast<int>(label.size()) + 1, false);
  console.setColours(LightRed, Blue);
  console.print(name);
  console.setColours(White, Blue);
  console.printLine(trailer);
}

// An archive that listed nothing gets a message in the box instead of an
// empty member list, and a key goes back to the archive list.
void showListingProblem(Console& console, std::string_view problem) {
  std::string text = "No members listed - " + std::string(problem);
  if (text.size() > kMessageRoom) text = text.substr(0, kMessageRoom - 3) + "...";
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  PRINTAT(console, 10, 5, White, Blue, text);
  PRINTAT(console, 12, 5, Yellow, Blue, "Press any key to choose another archive...");
  KEYFLUSH(console);
  waitForAnyKey(console, true);
}

// The tagged members' full names, in list order.
std::vector<std::string> taggedNames(const MemberListing& listing, const std::string& tags) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < listing.names.size() && i < tags.size(); ++i) {
    if (tags[i] == '1') names.push_back(listing.names[i]);
  }
  return names;
}

}  // namespace

std::string archivePathOf(std::string_view workDirectory, std::string_view archiveName) {
  std::string path(workDirectory);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + withoutTrailingBlanks(archiveName);
}

void UTILITIES(App& app, const std::string& workDirectory, const ZipList::Slots& names, int foundCount) {
  Console& console = app.console;
  const int count = std::clamp(foundCount, 0, ZipList::kCapacity);
  const std::vector<std::string> archives(names.begin() + 1, names.begin() + 1 + count);
  for (;;) {
    drawUtilitiesFrame(console, workDirectory);
    drawArchiveLegend(console);
    const std::optional<std::string> archiveName = chooseArchive(app, archives);
    if (!archiveName) {
      WIPESCREEN(console, 15);
      return;
    }

    drawUtilitiesFrame(console, workDirectory);
    archiveLine(console, White + 16, "Accessing", *archiveName, "....");
    const std::string archivePath = archivePathOf(workDirectory, *archiveName);
    MemberListing listing = LISTMEMBERS(app, archivePath);
    if (!listing.problem.empty()) {
      showListingProblem(console, listing.problem);
      continue;
    }
    PRINTAT(console, 8, 2, White, Blue, std::string(50, ' '));
    archiveLine(console, White, "Internal files of", *archiveName, ":");
    drawMemberLegend(console);

    int rows = 10, index = 0, escapeFlag = 0;
    std::string tags = "Y";
    PICKLIST(app, 10, 4, White, Black, Cyan, 6, static_cast<int>(listing.records.size()), rows, 38,
             listing.records, kMemberHeading, index, tags, escapeFlag, kMemberMode, archivePath);
    const std::vector<std::string> tagged = taggedNames(listing, tags);
    if (!tagged.empty()) DELETEMEMBERS(app, *archiveName, archivePath, tagged);
  }
}

}  // namespace qel
