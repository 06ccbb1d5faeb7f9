// The Utilities frame and its key legends.
#include "utilities/UtilitiesFrame.h"

#include <array>
#include <string>

#include "toolkit/screen/Primitives.h"

namespace qel {
namespace {

// Attribute bytes are background times 16 plus foreground: 28 is 1*16+12, 23 is 1*16+7, 31 is
// 1*16+15.
constexpr int kKeyAttribute = 28;        // light red on blue
constexpr int kTextAttribute = 23;       // light grey on blue
constexpr int kHighlightAttribute = 31;  // white on blue: the key's main use

// The padding in the texts counts no '|', so the bars only divide the key from its description:
// from column 8, "PAGE UP" and seven blanks fill 14 columns, putting the description at column 22.
struct LegendLine {
  int row;
  std::string_view text;
  int descriptionAttribute;
};

// Row 17 stays empty between the movement keys and ENTER; ENTER's line alone uses the highlight
// attribute.
constexpr std::array<LegendLine, 8> kArchiveKeys = {{
    {11, "\x18|             Move UP one file|", kTextAttribute},
    {12, "\x19|             Move DOWN one file|", kTextAttribute},
    {13, "PAGE UP|       Move UP one page|", kTextAttribute},
    {14, "PAGE DOWN|     Move DOWN one page|", kTextAttribute},
    {15, "HOME|          First file|", kTextAttribute},
    {16, "END|           Last file|", kTextAttribute},
    {18, "ENTER|         Manipulate highlighted file|", kHighlightAttribute},
    {19, "ESC|           Exit Utilities Menu|", kTextAttribute},
}};

// Rows 18, 21 and 22 are left free for the continuation lines printed under the SPACE and ESC
// descriptions.
constexpr std::array<LegendLine, 9> kMemberKeys = {{
    {11, "\x18|       Move UP one file|", kTextAttribute},
    {12, "\x19|       Move DOWN one file|", kTextAttribute},
    {13, "PG UP|   Move UP one page|", kTextAttribute},
    {14, "PG DN|   Move DOWN one page|", kTextAttribute},
    {15, "HOME|    First file|", kTextAttribute},
    {16, "END|     Last file|", kTextAttribute},
    {17, "SPACE|   Tag/Untag file|", kTextAttribute},
    {19, "ENTER|   VIEW text file|", kHighlightAttribute},
    {20, "ESC|     Exit and process|", kTextAttribute},
}};

// Lines that continue the description above them, in column 60.
struct Continuation {
  int row;
  std::string_view text;
};
// Column 60 is where the member legend's descriptions begin, so each continuation lines up under
// the text it carries on.
constexpr std::array<Continuation, 3> kMemberContinuations = {{
    {18, "for DELETION"},
    {21, "tagged files"},
    {22, "(if any)"},
}};

// Heading and underline on rows 8 and 9, then every line at its own row. Each line starts from a
// fresh copy of column, so whatever TWOTONE does with the value it is handed cannot shift the next
// line.
template <std::size_t N>
void drawLegend(Console& console, int column, const std::array<LegendLine, N>& lines) {
  PRINTAT(console, 8, column, Yellow, Blue, "Valid Keys");
  PRINTAT(console, 9, column, Yellow, Blue, std::string(10, '\xC4'));
  for (const LegendLine& line : lines) {
    int at = column;
    TWOTONE(console, line.row, at, kKeyAttribute, line.descriptionAttribute, line.text);
  }
}

}  // namespace

void drawUtilitiesFrame(Console& console, std::string_view workDirectory) {
  console.setColours(White, Black);
  console.clearScreen();
  TITLEBAR(console);
  DRAWBOX(console, 5, 1, 23, 80, LightBlue, Blue);
  console.setColours(Black, Blue);
  const std::string shades = "\xB0\xB1\xB2\xDB\xB2\xB1\xB0";
  // The two seven-character ornaments with 18 blanks between them: 32 characters in all.
  PRINTAT(console, 4, 0, DarkGrey, Black, shades + std::string(18, ' ') + shades);
  PRINTAT(console, 4, 0, White, Black, "Utilities Menu");
  PRINTAT(console, 6, 3, White, Black, " Current Directory: ");
  // As it is: a long directory runs on over the box's edge.
  PRINTAT(console, 6, 24, Yellow, Blue, workDirectory);
  // The 78 characters run from column 2 to column 79, between the box's edges at columns 1 and 80.
  PRINTAT(console, 7, 2, Black, Blue, std::string(78, '\xCD'));
}

void drawArchiveLegend(Console& console) { drawLegend(console, 8, kArchiveKeys); }

void drawMemberLegend(Console& console) {
  drawLegend(console, 52, kMemberKeys);
  // The continuations follow the key lines and are plain light grey, having no key part.
  for (const Continuation& line : kMemberContinuations) PRINTAT(console, line.row, 60, LightGrey, Blue, line.text);
}

}  // namespace qel
