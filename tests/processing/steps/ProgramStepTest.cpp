// The one-line reason a failed program gives for the scan's summary.
#include <gtest/gtest.h>

#include "processing/steps/ProgramStep.h"

namespace qel {
namespace {

// SCAN's leading "Scanning" line is passed over, and the first line after it is the reason,
// whatever follows. Output made only of blanks gives "exit status N" instead.
TEST(ProgramStep, TheReasonIsTheProgramsOwnMessageBeforeAnyOtherLine) {
  struct Case {
    const char* program;
    int status;
    const char* output;
    const char* reason;
  };
  const Case cases[] = {
      {"PKUNZIP", 1, "PKUNZIP: BAD.ZIP: not a ZIP archive\n", "PKUNZIP: BAD.ZIP: not a ZIP archive"},
      {"SCAN", 2, "Scanning C:\\Q (all files)\nSCAN: cannot start the engine\nFiles scanned: 0\n",
       "SCAN: cannot start the engine"},
      {"SCAN", 2,
       "Scanning C:\\Q\nC:\\Q\\BIG.EXE  Not scanned: too large\nC:\\Q\\B.EXE  Not scanned: locked\nSignatures: x\n",
       "C:\\Q\\BIG.EXE  Not scanned: too large"},
      {"SCAN", 127, "Bad command or file name\n", "Bad command or file name"},
      {"PKZIP", 3, "  \r\n", "exit status 3"},
  };
  for (const Case& c : cases) {
    // Built straight from the program name, its status and its whole output.
    const StepResult result{c.program, c.status, c.output};
    EXPECT_EQ(result.reason(), c.reason) << c.output;
  }
}

}  // namespace
}  // namespace qel
