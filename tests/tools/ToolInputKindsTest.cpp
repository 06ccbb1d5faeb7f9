// Inputs that are not regular files (a FIFO here) are refused at once by
// every form that reads one, instead of waiting for a writer for ever.
#include <sys/stat.h>

#include "tools/ToolFixture.h"

namespace qel::ziptest {
namespace {

class ToolInputKindsTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    infoZip("game.zip", {"readme.txt"});
    ASSERT_EQ(::mkfifo((work() / "fifo.zip").c_str(), 0644), 0);
  }
  // The tool under a time limit, so that a hang fails the test instead of
  // stopping it.
  RunResult limited(const std::string& program, const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"timeout", "10", toolPath(program).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return tool(argv);
  }
};

TEST_F(ToolInputKindsTest, AFifoIsRefusedAsNotAFileWithoutWaiting) {
  const struct {
    const char* what;
    const char* program;
    std::vector<std::string> args;
  } cases[] = {
      {"PKUNZIP -t", "PKUNZIP", {"-t", "fifo.zip"}},
      {"PKUNZIP -dq", "PKUNZIP", {"-dq", "fifo.zip", "out"}},
      {"PKZIP -vb", "PKZIP", {"-vb", "fifo.zip"}},
      {"PKZIP -!a with a FIFO to add", "PKZIP", {"-!a", "game.zip", "fifo.zip"}},
  };
  const Snapshot before = snapshot(work() / "game.zip");
  for (const auto& item : cases) {
    const RunResult result = limited(item.program, item.args);
    EXPECT_NE(result.status, 0) << item.what;
    EXPECT_NE(result.status, 124) << item.what << " hung";
    EXPECT_NE(result.err.find("not a file"), std::string::npos) << item.what << ": " << result.err;
  }
  EXPECT_TRUE(snapshot(work() / "game.zip") == before);

  environment["QEL_SIGNING_KEY"] = (work() / "fifo.zip").string();
  const RunResult keyed = limited("PKZIP", {"-!d", "game.zip", "QEL.PRO"});
  EXPECT_NE(keyed.status, 124) << "a FIFO as the signing key hung";
  EXPECT_NE(keyed.err.find("not a file"), std::string::npos) << keyed.err;
  EXPECT_TRUE(snapshot(work() / "game.zip") == before);
}

}  // namespace
}  // namespace qel::ziptest
