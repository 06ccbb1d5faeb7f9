// How a DOS attribute byte looks on a terminal: which colour pair and which
// video attributes (bold, blink, reverse, invisible), for terminals with 16
// or more colours, with 8 colours, or with none.
#pragma once

#include <cstdint>
#include <vector>

namespace qel {

enum class ColourMode {
  Full16,  // 16 foregrounds x 8 backgrounds as colour pairs
  Eight,   // 8 x 8 pairs; bright foregrounds shown bold
  None,    // no colour: bold, reverse and blink only
};

// The mode a terminal with that many colours and colour pairs supports.
ColourMode colourModeFor(int colours, int pairs);

// The terminal's colour number for a DOS colour 0-15 (DOS orders the bits
// blue-green-red, terminals red-green-blue; 8-15 are the bright ones).
int terminalColour(int dosColour);

struct CellLook {
  int pair = 0;  // 0: the terminal's default colours
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool invisible = false;
};

CellLook lookFor(std::uint8_t attribute, ColourMode mode);

struct PairColours {
  int pair;
  int foreground;  // terminal colour numbers
  int background;
};

// The colour pairs lookFor() uses in that mode, to be set up once.
std::vector<PairColours> colourPairs(ColourMode mode);

}  // namespace qel
