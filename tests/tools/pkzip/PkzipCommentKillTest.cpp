// PKZIP -!z killed at each step of the in-place comment change: the archive
// still verifies with PKUNZIP, reads with Info-ZIP, and the next -!z
// completes the change. strace kills PKZIP as it enters the system call.
#include "tools/ToolFixture.h"

namespace qel::ziptest {
namespace {

constexpr const char* kComment = R"(
import sys, zipfile
sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).comment)
)";

class PkzipCommentKillTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    put("docs/manual.doc", std::string(5000, 'm'));
    if (tool({"strace", "-o", "/dev/null", "true"}).status != 0) GTEST_SKIP() << "strace cannot trace here";
  }

  // PKZIP -!z killed on entering the when-th call of syscall.
  RunResult killedAt(const std::string& syscall, int when, const std::string& comment) const {
    std::map<std::string, std::string> traced = environment;
    traced["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak check cannot work under ptrace
    return run({"strace", "-f", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                "inject=" + syscall + ":signal=SIGKILL:when=" + std::to_string(when), toolPath("PKZIP").string(),
                "-!z", "game.zip"},
               work(), comment, traced);
  }
};

TEST_F(PkzipCommentKillTest, AKillAtAnyStepLeavesAnArchiveTheToolsAcceptAndTheNextChangeCompletes) {
  const std::string shortComment = "Hi\r\n";
  const std::string longComment = std::string(300, '\xB1') + "\r\n";
  const struct {
    const char* what;
    std::string from;
    std::string to;
    const char* syscall;
    int when;
  } steps[] = {
      {"longer, before making room", shortComment, longComment, "fallocate", 1},
      {"longer, before writing the comment", shortComment, longComment, "pwrite64", 1},
      {"longer, before writing its length", shortComment, longComment, "pwrite64", 2},
      {"shorter, before writing the comment", longComment, shortComment, "pwrite64", 1},
      {"shorter, before writing its length", longComment, shortComment, "pwrite64", 2},
      {"shorter, before cutting the old tail", longComment, shortComment, "ftruncate", 1},
  };
  for (const auto& step : steps) {
    std::filesystem::remove(work() / "game.zip");
    infoZip("game.zip", {"readme.txt", "docs"});
    ASSERT_EQ(pkzip({"-!z", "game.zip"}, step.from).status, 0) << step.what;
    const RunResult killed = killedAt(step.syscall, step.when, step.to);
    ASSERT_EQ(killed.status, 128 + 9) << step.what << ": " << killed.err;

    EXPECT_EQ(tool({"unzip", "-tq", "game.zip"}).status, 0) << step.what;
    EXPECT_EQ(verdict("game.zip").first, 0) << step.what << ": " << verdict("game.zip").second;
    const RunResult again = pkzip({"-!z", "game.zip"}, step.to);
    EXPECT_EQ(again.status, 0) << step.what << ": " << again.err;
    EXPECT_EQ(python(kComment, {"game.zip"}).out, step.to) << step.what;
    EXPECT_EQ(tool({"unzip", "-tq", "game.zip"}).status, 0) << step.what;
    EXPECT_EQ(verdict("game.zip").first, 0) << step.what;
  }
}

}  // namespace
}  // namespace qel::ziptest
