// The identity caution screen.
#include "processing/identity/IdentityCaution.h"

#include "toolkit/screen/AnyKeyPrompt.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/screen/Screen.h"

namespace qel {
namespace {

// The path gets the rest of the row after the 13-character arrow prefix, less one column, so the
// last column stays free.
constexpr std::size_t kPathRoom = kColumns - 1 - 13;  // after "          => "

struct Block {
  std::string what;     // after "Caution -"
  std::string path;
  std::string outcome;  // what this session does
  std::string advice;
};

// A NewKey notice with a problem gets the "unable" block instead of the fingerprint block. NoLog
// leaves the switch and takes the block after it.
Block blockOf(const IdentityNotice& notice) {
  switch (notice.kind) {
    case IdentityNotice::Kind::NewKey:
      if (!notice.problem.empty())
        return {" Unable to make the board's signing key!", notice.path, "          " + notice.problem,
                "        * No archive can be stamped this session *"};
      return {" New signing key made for this board!", notice.path, "          Fingerprint: " + notice.fingerprint,
              "        * Back it up (cp -p) and keep the copy private *"};
    case IdentityNotice::Kind::NoBoardName:
      return {" No board name is set!", notice.path, "          Marks made this session will name no board.",
              "        * Write the name on its first line, or set QEL_BOARD_NAME *"};
    case IdentityNotice::Kind::NoLog:
      break;
  }
  return {" Unable to write QEL.LOG!", notice.path, "          This session's run will not be logged.",
          "        * Please check the program directory *"};
}

// One block from the cursor's row down, ending with a divider; spaced as the
// setting files' cautions are when there is room.
void printBlock(Console& console, const Block& block, bool spaced) {
  // The gap adds a blank line between rows only in spaced mode.
  const auto gap = [&] {
    if (spaced) console.printLine();
  };
  console.setColours(LightRed, Black);
  console.printLine();
  console.print("Caution -");
  console.setColours(White, Black);
  console.printLine(block.what);
  gap();
  console.print("          => ");
  console.setColours(LightGrey, Black);
  console.printLine(block.path.substr(0, kPathRoom));
  gap();
  console.setColours(Yellow, Black);
  // substr(0, n) cuts long text to the row and leaves short text as it is.
  console.printLine(block.outcome.substr(0, kColumns - 1));
  gap();
  console.setColours(LightGrey, Black);
  console.printLine(block.advice.substr(0, kColumns - 1));
  gap();
  DIVIDER(console);
}

}  // namespace

void showIdentityCaution(App& app, const std::vector<IdentityNotice>& notices) {
  Console& console = app.console;
  // Two beeps come before the screen is cleared and drawn.
  console.beep();
  console.beep();
  console.setColours(White, Black);
  console.clearScreen();
  DIVIDER(console);
  // Two spaced blocks fill the screen, as the setting files' two do.
  const bool spaced = notices.size() <= 2;
  for (const IdentityNotice& notice : notices) printBlock(console, blockOf(notice), spaced);
  // Adding 16 to the colour makes the key prompt blink.
  console.setColours(LightRed + 16, Black);
  console.printLine();
  console.printLine();
  anyKeyPrompt(console);
}

}  // namespace qel
