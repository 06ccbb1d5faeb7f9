// DOS attributes to terminal colour pairs and video attributes. Every pair
// QEL uses is defined explicitly: pair 0 means "the terminal's defaults",
// which may be dark on light, so it never stands for a DOS colour.
#include "toolkit/terminal/TerminalColours.h"

#include <array>

namespace qel {

namespace {

// DOS 0-7 (black, blue, green, cyan, red, magenta, brown, light grey) to the
// terminal's black, red, green, yellow, blue, magenta, cyan, white.
constexpr std::array<int, 8> kDosToTerminal = {0, 4, 2, 6, 1, 5, 3, 7};

// Combination k = background x 16 + foreground (or x 8 with eight colours)
// uses pair k, except black on black (k = 0), which uses the pair after the
// last combination in Full16 mode; eight-colour terminals often have no pair
// to spare, so there it is light grey on black made invisible.
constexpr int kFull16Combinations = 128;
constexpr int kEightCombinations = 64;

}  // namespace

ColourMode colourModeFor(int colours, int pairs) {
  if (colours >= 16 && pairs > kFull16Combinations) return ColourMode::Full16;
  if (colours >= 8 && pairs >= kEightCombinations) return ColourMode::Eight;
  return ColourMode::None;
}

int terminalColour(int dosColour) { return kDosToTerminal[dosColour & 7] + (dosColour & 8); }

CellLook lookFor(std::uint8_t attribute, ColourMode mode) {
  const int fg = attribute & 15;
  const int bg = (attribute >> 4) & 7;
  CellLook look;
  look.blink = (attribute & 0x80) != 0;
  switch (mode) {
    case ColourMode::Full16: {
      const int k = bg * 16 + fg;
      look.pair = k == 0 ? kFull16Combinations : k;
      break;
    }
    case ColourMode::Eight: {
      const int k = bg * 8 + (fg & 7);
      look.bold = fg >= 8;
      look.pair = k == 0 ? 7 : k;
      look.invisible = k == 0;
      break;
    }
    case ColourMode::None:
      look.bold = fg >= 8;
      // Dark text on a lit background is the monochrome screen's reverse video.
      look.reverse = bg != 0 && (fg & 7) == 0;
      break;
  }
  return look;
}

std::vector<PairColours> colourPairs(ColourMode mode) {
  std::vector<PairColours> pairs;
  if (mode == ColourMode::Full16) {
    for (int k = 1; k < kFull16Combinations; ++k) pairs.push_back({k, terminalColour(k % 16), terminalColour(k / 16)});
    pairs.push_back({kFull16Combinations, 0, 0});
  } else if (mode == ColourMode::Eight) {
    for (int k = 1; k < kEightCombinations; ++k) pairs.push_back({k, terminalColour(k % 8), terminalColour(k / 8)});
  }
  return pairs;
}

}  // namespace qel
