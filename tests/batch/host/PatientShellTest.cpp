// A PKZIP change refused because another PKZIP holds the archive is tried
// again, with growing waits, until it is done, the patience is used up or a
// stop is asked for; only the attempt that counts reaches the caller.
#include <gtest/gtest.h>

#include "batch/host/PatientShell.h"
#include "toolkit/shell/RecordingShell.h"

namespace qel {
namespace {

struct Attempts {
  int busyTimes = 0;  // refusals before the program gets through
  int finalStatus = 0;
  std::string finalOutput;
};

TEST(PatientShell, RetriesOnlyAPkzipRefusedAsInUse) {
  struct Case {
    std::string line;
    Attempts attempts;
    bool stop;
    std::size_t calls;
    int status;
    std::string heard;
  };
  const std::string busy = "PKZIP: GAME.ZIP: archive is in use by another program\n";
  const Case cases[] = {
      {"PKZIP -!ka GAME.ZIP AD.TXT > NUL", {3, 0, "done\n"}, false, 4, 0, "done\n"},
      {"pkzip -!kz GAME.ZIP < NUL > NUL", {1, 0, ""}, false, 2, 0, ""},
      // Any other failure is the answer at once.
      {"PKZIP -!ka GAME.ZIP AD.TXT > NUL", {0, 1, "PKZIP: GAME.ZIP: archive is read-only\n"}, false, 1, 1,
       "PKZIP: GAME.ZIP: archive is read-only\n"},
      // Other programs are never retried, whatever they say.
      {"SCAN C:\\X /NOPAUSE /NOBREAK", {5, 0, ""}, false, 1, 1, busy},
      // A stop ends the waiting with the refusal.
      {"PKZIP -!ka GAME.ZIP AD.TXT > NUL", {5, 0, ""}, true, 1, 1, busy},
  };
  for (const Case& c : cases) {
    RecordingShell inner;
    int attempt = 0;
    inner.onRun([&](const std::string&, bool) {
      if (attempt++ < c.attempts.busyTimes) {
        inner.write(busy);
        return 1;
      }
      inner.write(c.attempts.finalOutput);
      return c.attempts.finalStatus;
    });
    std::vector<double> waits;
    PatientShell shell(inner, [&] { return c.stop; }, [&](double seconds) { waits.push_back(seconds); });
    std::string heard;
    EXPECT_EQ(shell.run(c.line, [&](std::string_view piece) { heard.append(piece); }), c.status) << c.line;
    EXPECT_EQ(inner.calls().size(), c.calls) << c.line;
    EXPECT_EQ(heard, c.heard) << c.line;
    ASSERT_EQ(waits.size(), c.calls - 1) << c.line;
    for (std::size_t i = 1; i < waits.size(); ++i) EXPECT_GT(waits[i], waits[i - 1] * 0.9) << c.line;
  }
}

TEST(PatientShell, GivesUpWhenItsPatienceIsUsedUp) {
  RecordingShell inner;
  inner.onRun([&](const std::string&, bool) {
    inner.write("PKZIP: GAME.ZIP: archive is in use by another program\n");
    return 1;
  });
  double waited = 0;
  PatientShell shell(inner, [] { return false; }, [&](double seconds) { waited += seconds; }, 5);
  EXPECT_EQ(shell.run("PKZIP -!ka GAME.ZIP AD.TXT > NUL", [](std::string_view) {}), 1);
  EXPECT_GE(waited, 5);
  EXPECT_LT(waited, 6);
  // Waits grow to half a second at most: a minute's patience is about 120 tries.
  EXPECT_LT(inner.calls().size(), 30u);
}

}  // namespace
}  // namespace qel
