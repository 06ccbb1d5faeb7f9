// PKZIP -kw: the mark taken off a stamped archive (QEL does this to an
// archive its scan found infected), with every member byte, the comment and
// the date left as they were.
#include <fcntl.h>
#include <sys/stat.h>

#include "ToolFixture.h"

namespace qel::ziptest {
namespace {

// Tests PKZIP -kw, which removes the mark from a stamped archive. The archive is stamped,
// commented and dated first, and its member listing, comment, first 60 bytes and modification time
// are recorded. The test then checks that after withdrawal the verdict reports no mark, while
// everything recorded is unchanged. It also checks that an archive without a mark is reported and
// left as it is, and that -kw with a wrong argument list exits 2. setDate sets both access and
// modification times to a fixed second.
class PkzipWithdrawTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    put("docs/manual.doc", std::string(5000, 'm'));
    infoZip("game.zip", {"readme.txt", "docs"});
  }
  void setDate(const std::string& name, time_t seconds) const {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (work() / name).c_str(), times, 0), 0);
  }
};

TEST_F(PkzipWithdrawTest, TakesTheMarkOffKeepingMembersCommentAndDate) {
  put("bbsad.txt", "Call Night Owl BBS!\r\n");
  ASSERT_EQ(pkzip({"-!a", "GAME.ZIP", "BBSAD.TXT"}).status, 0);
  ASSERT_EQ(pkzip({"-!z", "GAME.ZIP"}, "Night Owl BBS\r\n").status, 0);
  ASSERT_EQ(verdict("game.zip").first, 0);
  // A fixed past date, so any rewrite that does not restore the date shows up as a changed
  // modification time.
  setDate("game.zip", 981173045);
  const std::string membersBefore = members("game.zip");
  const std::string commentBefore = python("import zipfile; print(zipfile.ZipFile('game.zip').comment)").out;
  const std::string front = readFile(work() / "game.zip").substr(0, 60);

  const RunResult withdrawn = pkzip({"-kw", "GAME.ZIP"});
  ASSERT_EQ(withdrawn.status, 0) << withdrawn.err;
  EXPECT_EQ(withdrawn.out, "GAME.ZIP: done; mark withdrawn\n");

  const auto [status, line] = verdict("game.zip");
  EXPECT_EQ(status, 3) << line;
  EXPECT_EQ(line, "No authenticity mark: the files are not verified");
  EXPECT_EQ(tool({"unzip", "-tq", "game.zip"}).status, 0);
  EXPECT_EQ(members("game.zip"), membersBefore);
  EXPECT_EQ(python("import zipfile; print(zipfile.ZipFile('game.zip').comment)").out, commentBefore);
  // The leading bytes check that the withdrawal did not rewrite the first member's local header.
  EXPECT_EQ(readFile(work() / "game.zip").substr(0, 60), front);  // the first local header as it was
  EXPECT_EQ(snapshot(work() / "game.zip").modified.tv_sec, 981173045);
}

TEST_F(PkzipWithdrawTest, AnArchiveWithoutAMarkIsLeftAlone) {
  setDate("game.zip", 981173045);
  const Snapshot before = snapshot(work() / "game.zip");
  const RunResult result = pkzip({"-w", "GAME.ZIP"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "GAME.ZIP: no mark; not changed\n");
  EXPECT_TRUE(snapshot(work() / "game.zip") == before);
}

TEST_F(PkzipWithdrawTest, WrongCommandLinesAreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-kw"}, {"-kw", "GAME.ZIP", "README.TXT"}, {"-!kw", "GAME.ZIP"}}) {
    EXPECT_EQ(pkzip(args).status, 2) << args.front();
  }
}

}  // namespace
}  // namespace qel::ziptest
