// The recording shell that flow tests run on.
#include <gtest/gtest.h>

#include "toolkit/shell/RecordingShell.h"

namespace qel {
namespace {

// The RecordingShell is used through its Shell base; before onRun is set, run returns 0.
// Afterwards the callback receives each line with its interactive flag, and its return value
// becomes the status.
TEST(RecordingShell, RecordsEveryLineAndAppliesTheTestsEffect) {
  RecordingShell recorder;
  Shell& shell = recorder;
  EXPECT_EQ(shell.run("PKZIP -vb GAME.ZIP > QELZIP.LIS"), 0);  // no effect given: status 0
  std::vector<std::string> seen;
  recorder.onRun([&seen](const std::string& line, bool interactive) {
    seen.push_back(line);
    return interactive ? 7 : 3;
  });
  EXPECT_EQ(shell.run("PKZIP -!d GAME.ZIP QEL.PRO > NUL"), 3);
  EXPECT_EQ(shell.runInteractive(""), 7);
  // calls records every run, including the one made before the callback existed, while the
  // callback itself saw only the two later lines.
  EXPECT_EQ(recorder.calls(), (std::vector<RecordingShell::Call>{{"PKZIP -vb GAME.ZIP > QELZIP.LIS", false},
                                                                 {"PKZIP -!d GAME.ZIP QEL.PRO > NUL", false},
                                                                 {"", true}}));
  EXPECT_EQ(seen, (std::vector<std::string>{"PKZIP -!d GAME.ZIP QEL.PRO > NUL", ""}));
  EXPECT_EQ(recorder.commandLines().size(), 3u);
}

// Text the callback writes reaches only the sink passed to that same run; a run without a sink
// drops it, yet commandLines still lists both lines.
TEST(RecordingShell, WhatAStandInWritesReachesTheSinkOfItsRunOnly) {
  RecordingShell recorder;
  recorder.onRun([&recorder](const std::string& line, bool) {
    recorder.write("ran " + line);
    return 1;
  });
  std::string taken;
  EXPECT_EQ(recorder.run("PKZIP A", [&taken](std::string_view piece) { taken.append(piece); }), 1);
  EXPECT_EQ(recorder.run("PKZIP B"), 1);  // no sink: dropped
  EXPECT_EQ(taken, "ran PKZIP A");
  EXPECT_EQ(recorder.commandLines(), (std::vector<std::string>{"PKZIP A", "PKZIP B"}));
}

}  // namespace
}  // namespace qel
