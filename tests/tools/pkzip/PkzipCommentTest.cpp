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

// The archive with the signing time and the signature of its version 5 mark
// blanked: the only bytes two stamps of the same archive may differ in.
std::string withoutSigningMoment(std::string archive) {
  const std::size_t mark = archive.find(std::string("QELM\x05", 5));
  if (mark == std::string::npos) return archive;
  const std::size_t nameLength = static_cast<unsigned char>(archive[mark + 61]);
  archive.replace(mark + 53, 8, 8, '\0');
  archive.replace(mark + 94 + nameLength, 64, 64, '\0');
  return archive;
}

// -!az and -!dz make in one rewrite the archive that -!ka or -!kd and then
// -!kz make in two: by the appending rewrite (a new member, a name that
// matches nothing) and by libzip's (a member replaced), setting a comment
// and clearing one.
TEST_F(PkzipCommentTest, AddingOrDeletingWithTheCommentInOneCallMakesTheArchiveOfTheTwoCalls) {
  put("bbsad.txt", "Call Night Owl BBS!\r\n");
  put("README.TXT", "A newer read-me.\r\n");
  const std::string art = "\x1b[1;33m\xC9\xCD\xBB Night Owl\x1b[0m\r\n.\r\n";
  const struct {
    const char* what;
    std::vector<std::string> oneCall;  // without the archive's name
    std::vector<std::string> first;
    std::string comment;
  } cases[] = {
      {"a new member", {"-!kaz", "bbsad.txt"}, {"-!ka", "bbsad.txt"}, art},
      {"a member replaced", {"-!kaz", "README.TXT"}, {"-!ka", "README.TXT"}, art},
      {"a name that matches nothing", {"-!kdz", "QEL.PRO"}, {"-!kd", "QEL.PRO"}, art},
      {"the comment cleared", {"-!kdz", "QEL.PRO"}, {"-!kd", "QEL.PRO"}, ""},
  };
  // An old comment to replace (and an old date to keep).
  ASSERT_EQ(pkzip({"-!z", "game.zip"}, "Old comment\r\n").status, 0);
  const std::filesystem::path original = work() / "original.zip";
  std::filesystem::copy_file(work() / "game.zip", original);
  auto withArchive = [](std::vector<std::string> args, const std::string& archive) {
    args.insert(args.begin() + 1, archive);
    return args;
  };
  for (const auto& item : cases) {
    for (const char* name : {"one.zip", "two.zip"}) {
      std::filesystem::copy_file(original, work() / name, std::filesystem::copy_options::overwrite_existing);
      std::filesystem::last_write_time(work() / name, std::filesystem::last_write_time(original));
    }
    const RunResult one = pkzip(withArchive(item.oneCall, "one.zip"), item.comment);
    ASSERT_EQ(one.status, 0) << item.what << ": " << one.err;
    EXPECT_NE(one.out.find("stamped by"), std::string::npos) << item.what << ": " << one.out;
    ASSERT_EQ(pkzip(withArchive(item.first, "two.zip")).status, 0) << item.what;
    ASSERT_EQ(pkzip({"-!kz", "two.zip"}, item.comment).status, 0) << item.what;

    EXPECT_EQ(withoutSigningMoment(readFile(work() / "one.zip")), withoutSigningMoment(readFile(work() / "two.zip")))
        << item.what;
    EXPECT_EQ(python(kComment, {"one.zip"}).out, item.comment) << item.what;
    EXPECT_EQ(members("one.zip"), members("two.zip")) << item.what;
    EXPECT_EQ(tool({"unzip", "-tq", "one.zip"}).status, 0) << item.what;
    auto zipinfo = [&](const std::string& archive) {  // past the line that names the file
      const std::string listing = tool({"zipinfo", archive}).out;
      return listing.substr(listing.find('\n') + 1);
    };
    EXPECT_EQ(zipinfo("one.zip"), zipinfo("two.zip")) << item.what;
    EXPECT_EQ(verdict("one.zip").first, 0) << item.what;
    EXPECT_EQ(snapshot(work() / "one.zip").modified.tv_sec, snapshot(original).modified.tv_sec) << item.what;
  }

  // A comment that may not be stored refuses the whole change.
  const Snapshot before = snapshot(work() / "one.zip");
  const RunResult refused = pkzip({"-!kaz", "one.zip", "bbsad.txt"}, "before PK\x05\x06 after");
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("not changed"), std::string::npos) << refused.err;
  EXPECT_TRUE(snapshot(work() / "one.zip") == before);
}

}  // namespace
}  // namespace qel::ziptest
