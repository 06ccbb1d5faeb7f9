// A program's bytes as they appear in the console.
#include <gtest/gtest.h>

#include "support/ScreenProbe.h"
#include "toolkit/screen/Console.h"
#include "toolkit/shell/ProgramOutput.h"
#include "toolkit/terminal/ScriptDevice.h"

namespace qel {
namespace {

using testing::rowText;

// Each case writes its chunks to a fresh console, calls finish, then checks row 1 and the cursor
// column, which sits one past the last character shown: "caf\x82" is four cells, so the column is
// 5.
TEST(ProgramOutput, BytesBecomeCp437TextAndCursorMoves) {
  struct Case {
    std::vector<std::string> chunks;
    std::string row;
    int column;
  };
  // Tab stops fall every eight columns, so "A\tB" puts B at column 9 and the cursor at 10, while a
  // tab at column 9, already a stop, still advances a full eight; escape sequences and other
  // controls take no cells.
  const Case cases[] = {
      {{"caf\xC3\xA9"}, "caf\x82", 5},
      {{"caf\xC3", "\xA9!"}, "caf\x82!", 6},  // a character split between two reads
      {{"\xE2\x94", "\x80"}, "\xC4", 2},
      {{"AB\rC"}, "CB", 2},
      {{"A\tB"}, "A       B", 10},
      {{"ABCDEFGH\tI"}, "ABCDEFGH        I", 18},
      {{"AB\bC"}, "AC", 3},
      {{"\bA"}, "A", 2},
      {{"\x1b[1;31mRED\x1b[0m"}, "RED", 4},
      {{"\x1b]0;title\x07X"}, "X", 2},
      {{"\x1b]0;t\x1b\\Y"}, "Y", 2},
      {{"\x1b(BZ"}, "Z", 2},
      {{"A\x07\x01\x7f\xC2\x85" "B"}, "AB", 3},
      {{"\xFF", "\xC3("}, "?" "?(", 4},
      {{"\xF0\x9F\x98\x80"}, "?", 2},
  };
  for (const Case& c : cases) {
    ScriptDevice device;
    Console console(device);
    ProgramOutput output(console);
    // Writing in several chunks tests that a UTF-8 character split across reads is held until its
    // last byte arrives.
    for (const std::string& chunk : c.chunks) output.write(chunk);
    output.finish();
    EXPECT_EQ(rowText(console, 1), c.row) << c.chunks.front();
    EXPECT_EQ(console.cursor().column, c.column) << c.chunks.front();
  }
}

// An incomplete UTF-8 character still held when finish is called is shown as one question mark,
// not two.
TEST(ProgramOutput, UnfinishedCharacterAtTheEndShowsAsQuestionMark) {
  ScriptDevice device;
  Console console(device);
  ProgramOutput output(console);
  output.write("A\xE2\x94");
  output.finish();
  EXPECT_EQ(rowText(console, 1), "A?");
}

}  // namespace
}  // namespace qel
