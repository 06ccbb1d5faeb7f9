// Temporary files of a PKZIP killed before its rename do not stay: the next
// PKZIP that takes the archive's lock removes them, unless a live PKZIP still
// holds one.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tools/ToolFixture.h"

namespace qel::ziptest {
namespace {

class PkzipTempFileTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    infoZip("game.zip", {"readme.txt"});
    put("bbsad.txt", "Call us!\r\n");
    put("other.txt", "More.\r\n");
    if (tool({"strace", "-o", "/dev/null", "true"}).status != 0) GTEST_SKIP() << "strace cannot trace here";
  }
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const std::string& name : entries(work()))
      if (name.rfind(".game.zip.", 0) == 0) found.push_back(name);
    return found;
  }
};

TEST_F(PkzipTempFileTest, TheNextPkzipRemovesWhatAKilledOneLeftButNotWhatALiveOneHolds) {
  std::map<std::string, std::string> traced = environment;
  traced["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak check cannot work under ptrace
  const RunResult killed = run({"strace", "-f", "-o", "/dev/null", "-e", "trace=rename", "-e",
                                "inject=rename:signal=SIGKILL:when=1", toolPath("PKZIP").string(), "-!a", "game.zip",
                                "bbsad.txt"},
                               work(), "", traced);
  ASSERT_EQ(killed.status, 128 + 9) << killed.err;
  ASSERT_EQ(temporaries().size(), 1u) << "the kill left no temporary file to clean up";

  // One that a live PKZIP holds, and files that only look alike.
  put(".game.zip.Held01", "being written");
  const int held = ::open((work() / ".game.zip.Held01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  put(".game.zip.keep", "not a temporary name");
  put(".games.zip.Abc123", "another archive's");

  const RunResult next = pkzip({"-!a", "game.zip", "other.txt"});
  ::close(held);
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(temporaries(), (std::vector<std::string>{".game.zip.Held01", ".game.zip.keep"}));
  EXPECT_TRUE(std::filesystem::exists(work() / ".games.zip.Abc123"));
  EXPECT_EQ(verdict("game.zip").first, 0);
}

}  // namespace
}  // namespace qel::ziptest
