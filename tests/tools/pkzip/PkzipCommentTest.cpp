// PKZIP -!z: the comment from standard input, byte for byte, changing only
// the end record of an archive this board has stamped.
#include "tools/ToolFixture.h"

namespace qel::ziptest {
namespace {

constexpr const char* kComment = R"(
import sys, zipfile
sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).comment)
)";

class PkzipCommentTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    put("docs/manual.doc", std::string(5000, 'm'));
    infoZip("game.zip", {"readme.txt", "docs"});
  }
  std::string comment() const { return python(kComment, {"game.zip"}).out; }
};

TEST_F(PkzipCommentTest, AnsiArtIsStoredExactlyUpToTheDosEndOfFileByteTouchingOnlyTheEndRecord) {
  ASSERT_EQ(pkzip({"-!d", "game.zip", "QEL.PRO"}).status, 0);
  const std::string before = readFile(work() / "game.zip");
  const Snapshot old = snapshot(work() / "game.zip");
  const std::string art =
      "\x1b[1;33m\xC9\xCD\xCD\xBB Night Owl \xB0\xB1\xB2\xDB\x1b[0m\r\n"
      "\x1b[5;31mCall 555-0199\r\n"
      "\r\n"
      ".\r\n";
  const RunResult set = pkzip({"-!kz", "game.zip"}, art + "\x1a" + "SAUCE00 not part of the comment");
  ASSERT_EQ(set.status, 0) << set.err;

  EXPECT_EQ(comment(), art);
  const std::string after = readFile(work() / "game.zip");
  const std::size_t members = before.size() - 22;  // the stamped archive had no comment yet
  EXPECT_EQ(after.substr(0, members), before.substr(0, members));
  EXPECT_EQ(after.size(), before.size() + art.size());
  EXPECT_EQ(snapshot(work() / "game.zip").modified.tv_sec, old.modified.tv_sec);
  EXPECT_EQ(snapshot(work() / "game.zip").modified.tv_nsec, old.modified.tv_nsec);
  EXPECT_EQ(tool({"unzip", "-t", "game.zip"}).status, 0);
  EXPECT_EQ(verdict("game.zip").first, 0);

  // A shorter comment, then none: the archive shrinks back to its members.
  ASSERT_EQ(pkzip({"-!z", "game.zip"}, "Hi\r\n").status, 0);
  EXPECT_EQ(comment(), "Hi\r\n");
  ASSERT_EQ(pkzip({"-!z", "game.zip"}, "").status, 0);
  EXPECT_EQ(comment(), "");
  EXPECT_EQ(readFile(work() / "game.zip"), before);
}

TEST_F(PkzipCommentTest, AnArchiveWithoutThisBoardsMarkIsRewrittenAndStampedAndLaterRewritesKeepTheComment) {
  const std::string before = members("game.zip");
  const std::string welcome = "\xB0\xB1\xB2 Welcome \xB2\xB1\xB0\r\n";
  ASSERT_EQ(pkzip({"-!z", "game.zip"}, welcome).status, 0);
  EXPECT_EQ(comment(), welcome);
  EXPECT_EQ(members("game.zip"), before);
  EXPECT_EQ(verdict("game.zip").first, 0);

  put("bbsad.txt", "Call us!\r\n");
  ASSERT_EQ(pkzip({"-!ka", "game.zip", "bbsad.txt"}).status, 0);
  ASSERT_EQ(pkzip({"-d", "game.zip", "readme.txt"}).status, 0);
  EXPECT_EQ(comment(), welcome);
}

TEST_F(PkzipCommentTest, TheLongestCommentFitsAndAnythingLongerOrMisleadingIsRefused) {
  ASSERT_EQ(pkzip({"-!d", "game.zip", "QEL.PRO"}).status, 0);
  const struct {
    const char* what;
    std::string input;
  } refused[] = {
      {"one byte too long", std::string(65536, 'A')},
      {"an end record signature", "before PK\x05\x06 after"},
      {"a ZIP64 locator signature", "before PK\x06\x07 after"},
      {"a ZIP64 end record signature", "before PK\x06\x06 after"},
      // 0x4B50 bytes long: the length field reads "PK", the comment goes on.
      {"a signature across the length field", "\x05\x06" + std::string(0x4B50 - 2, 'c')},
  };
  for (const auto& item : refused) {
    const Snapshot before = snapshot(work() / "game.zip");
    const RunResult result = pkzip({"-!z", "game.zip"}, item.input);
    EXPECT_NE(result.status, 0) << item.what;
    EXPECT_EQ(lineCount(result.err), 1) << item.what << ": " << result.err;
    EXPECT_TRUE(snapshot(work() / "game.zip") == before) << item.what;
  }
  const std::string longest(65535, '\xB1');
  ASSERT_EQ(pkzip({"-!z", "game.zip"}, longest + "\x1a").status, 0);
  EXPECT_EQ(comment(), longest);
}

}  // namespace
}  // namespace qel::ziptest
