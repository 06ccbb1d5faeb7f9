// dos::textLines, the one line splitter: a text file's lines, and the lines
// a program's output or an upload's description shows, lone CRs ending them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/dos/DosText.h"

namespace qel {
namespace {

TEST(DosText, TextLinesEndAtLfAndCrLfAndWithEndsLineAtALoneCrToo) {
  using Lines = std::vector<std::string_view>;
  struct Case {
    std::string_view text;
    Lines inLine, endsLine;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"one", {"one"}, {"one"}},
      {"one\r\ntwo\n", {"one", "two"}, {"one", "two"}},
      {"\n\nthree", {"", "", "three"}, {"", "", "three"}},
      {"50%\r100%\r\ndone", {"50%\r100%", "done"}, {"50%", "100%", "done"}},
      {"end\r", {"end"}, {"end"}},
      {"\r\r\n", {"\r"}, {"", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::textLines(c.text), c.inLine) << '"' << c.text << '"';
    EXPECT_EQ(dos::textLines(c.text, dos::LoneCr::EndsLine), c.endsLine) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace qel
