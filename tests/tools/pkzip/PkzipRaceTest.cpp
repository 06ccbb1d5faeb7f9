// Two PKZIPs on one archive: the one that waited never undoes the other's
// change. The second one is held between opening the archive and taking its
// lock (strace delays its first flock) while the first rewrites the archive.
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "tools/ToolFixture.h"

namespace qel::ziptest {
namespace {

// Whether any process has the file open, as /proc shows it.
bool openedByAnyProcess(const std::filesystem::path& file) {
  std::error_code ignored;
  for (const auto& process : std::filesystem::directory_iterator("/proc", ignored)) {
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", ignored)) {
      if (std::filesystem::read_symlink(fd.path(), ignored) == file) return true;
    }
  }
  return false;
}

class PkzipRaceTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    infoZip("game.zip", {"readme.txt"});
    put("first.txt", "the first PKZIP's file\r\n");
    put("second.txt", "the second PKZIP's file\r\n");
    if (tool({"strace", "-o", "/dev/null", "true"}).status != 0) GTEST_SKIP() << "strace cannot trace here";
  }
};

TEST_F(PkzipRaceTest, APkzipThatLocksAnArchiveAlreadyReplacedDoesNotLoseTheOtherOnesMember) {
  const std::filesystem::path archive = std::filesystem::canonical(work() / "game.zip");
  std::map<std::string, std::string> traced = environment;
  traced["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak check cannot work under ptrace
  auto second = std::async(std::launch::async, [&] {
    return run({"strace", "-f", "-o", "/dev/null", "-e", "trace=flock", "-e", "inject=flock:delay_enter=3000000:when=1",
                 toolPath("PKZIP").string(), "-!a", "game.zip", "second.txt"},
               work(), "", traced);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!openedByAnyProcess(archive) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(openedByAnyProcess(archive)) << "the second PKZIP never opened the archive";

  const RunResult first = pkzip({"-!a", "game.zip", "first.txt"});
  ASSERT_EQ(first.status, 0) << first.err;
  const RunResult late = second.get();

  const std::string names = tool({"zipinfo", "-1", "game.zip"}).out;
  EXPECT_NE(names.find("FIRST.TXT"), std::string::npos) << "the first PKZIP's member was lost";
  if (late.status == 0) {
    EXPECT_NE(names.find("SECOND.TXT"), std::string::npos);
  } else {
    EXPECT_NE(late.err.find("in use"), std::string::npos) << late.err;
  }
  EXPECT_EQ(verdict("game.zip").first, 0);
}

// A file to add is hashed for the mark, then read again as it is written
// into the archive. Changed in between (PKZIP is held at the lock on its
// temporary file, which comes after the hashing), it fails the change: the
// mark must never vouch for other bytes than it hashed.
TEST_F(PkzipRaceTest, AFileChangedBetweenItsHashAndItsWritingFailsTheChange) {
  put("bbsad.txt", std::string(100000, 'a'));
  const std::string before = readFile(work() / "game.zip");
  std::map<std::string, std::string> traced = environment;
  traced["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak check cannot work under ptrace
  auto adding = std::async(std::launch::async, [&] {
    return run({"strace", "-f", "-o", "/dev/null", "-e", "trace=flock", "-e", "inject=flock:delay_enter=3000000:when=2",
                toolPath("PKZIP").string(), "-!a", "game.zip", "bbsad.txt"},
               work(), "", traced);
  });
  auto temporary = [&] {
    for (const std::string& name : entries(work()))
      if (name.rfind(".game.zip.", 0) == 0) return true;
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!temporary() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(temporary()) << "PKZIP never began writing";
  put("bbsad.txt", std::string(100000, 'b'));  // the same size, other bytes

  const RunResult result = adding.get();
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("bbsad.txt: the file changed while PKZIP was adding it"), std::string::npos) << result.err;
  EXPECT_EQ(readFile(work() / "game.zip"), before);
  EXPECT_FALSE(temporary());
}

}  // namespace
}  // namespace qel::ziptest
