// PKZIP's stamping forms (-!a, -!d) and -d, checked with Info-ZIP, Python's
// zipfile and PKUNZIP -t.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/ToolFixture.h"

namespace qel::ziptest {
namespace {

// Every test starts from game.zip made by Info-ZIP from a top-level file, a 400-line manual in
// docs and a file two folders deep.
class PkzipStampTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    std::string manual;
    for (int i = 1; i <= 400; ++i) manual += "Chapter " + std::to_string(i) + ": nothing happens.\r\n";
    put("docs/manual.doc", manual);
    put("src/util/x.c", "int x;\n");
    infoZip("game.zip", {"readme.txt", "docs", "src"});
  }
};

// For each member, prints the 4-hex-digit IDs of the extra-field blocks in its central entry and
// in its local header; the local extra field is found by reading the name and extra lengths at
// offset 26 of the local header and skipping 30 + name length.
constexpr const char* kExtraFieldIds = R"(
import struct, sys, zipfile
def ids(block):
    found, at = [], 0
    while at + 4 <= len(block):
        kind, size = struct.unpack('<HH', block[at:at + 4])
        found.append('%04x' % kind)
        at += 4 + size
    return found
with zipfile.ZipFile(sys.argv[1]) as z, open(sys.argv[1], 'rb') as f:
    for i in z.infolist():
        f.seek(i.header_offset + 26)
        n, e = struct.unpack('<HH', f.read(4))
        f.seek(i.header_offset + 30 + n)
        print(i.filename, 'central', ' '.join(ids(i.extra)), 'local', ' '.join(ids(f.read(e))))
)";

TEST_F(PkzipStampTest, AddingTheAdvertisementKeepsDateAndModeAndStampsAMarkThatVerifies) {
  put("bbs/bbsad.txt", "Call Night Owl BBS!\r\n");
  // The mode, the owner (superuser only) and a fixed time are set beforehand, so the checks after
  // the rewrite can show that PKZIP kept them.
  ASSERT_EQ(::chmod((work() / "game.zip").c_str(), 0640), 0);
  const bool superuser = ::geteuid() == 0;  // only the superuser can give the archive away
  if (superuser) {
    ASSERT_EQ(::chown((work() / "game.zip").c_str(), 4242, 4343), 0);
  }
  // Both access time and modification time are set to the same whole second.
  const struct timespec old[2] = {{981173045, 0}, {981173045, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (work() / "game.zip").c_str(), old, 0), 0);
  const Snapshot before = snapshot(work() / "game.zip");

  // As QEL's processing run calls it: PKZIP -!ka GAME.ZIP C:\WORK\BBS\BBSAD.TXT
  const RunResult added = pkzip({"-!ka", "GAME.ZIP", "C:\\WORK\\BBS\\BBSAD.TXT"});
  ASSERT_EQ(added.status, 0) << added.err;

  EXPECT_EQ(tool({"unzip", "-t", "game.zip"}).status, 0);
  // Only the DOS base name, in upper case, is stored; the C:\WORK\BBS path is not.
  EXPECT_NE(tool({"zipinfo", "-1", "game.zip"}).out.find("BBSAD.TXT\n"), std::string::npos);
  EXPECT_EQ(python("import zipfile; print(zipfile.ZipFile('game.zip').read('BBSAD.TXT').decode(), end='')").out,
            "Call Night Owl BBS!\r\n");
  const Snapshot after = snapshot(work() / "game.zip");
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
  // The mask drops the file-type bits, leaving only permissions.
  EXPECT_EQ(after.mode & 07777, 0640u);
  struct stat owner {};
  ASSERT_EQ(::stat((work() / "game.zip").c_str(), &owner), 0);
  if (superuser) {
    EXPECT_EQ(std::make_pair(owner.st_uid, owner.st_gid), std::make_pair(uid_t{4242}, gid_t{4343}));
  }

  const RunResult fingerprint = pkzip({"-!f"});
  // Takes the 39 characters that follow the 13-character "Fingerprint: " label.
  const std::string shown = fingerprint.out.substr(fingerprint.out.find("Fingerprint: ") + 13, 39);
  const auto [status, line] = verdict("game.zip");
  EXPECT_EQ(status, 0);
  // The verdict line must begin with the verified text and also show the advertisement's BBS name
  // and the fingerprint PKZIP reported.
  EXPECT_EQ(line.rfind("Authentic files Verified!", 0), 0u) << line;
  EXPECT_NE(line.find("Night Owl BBS"), std::string::npos);
  EXPECT_NE(line.find(shown), std::string::npos) << shown;

  // Only the first member's central directory entry carries the mark.
  const std::string fields = python(kExtraFieldIds, {"game.zip"}).out;
  const std::string first = fields.substr(0, fields.find('\n'));
  EXPECT_NE(first.find("central"), std::string::npos);
  // 4c51 must appear in the first member's central IDs, which end where " local" begins, and not
  // in its local IDs.
  EXPECT_NE(first.substr(0, first.find(" local")).find("4c51"), std::string::npos) << first;
  EXPECT_EQ(first.substr(first.find(" local")).find("4c51"), std::string::npos) << first;
  // All later lines, one per other member, must be free of the mark's ID.
  EXPECT_EQ(fields.substr(fields.find('\n')).find("4c51"), std::string::npos) << fields;
}

TEST_F(PkzipStampTest, AddingAgainReplacesTheMemberOfTheSameNameInAnyCase) {
  put("bbsad.txt", "first\r\n");
  ASSERT_EQ(pkzip({"-!a", "game.zip", "bbsad.txt"}).status, 0);
  put("ads/BbsAd.TXT", "second\r\n");
  ASSERT_EQ(pkzip({"-!a", "game.zip", "ads/BbsAd.TXT"}).status, 0);
  const std::string listed = tool({"zipinfo", "-1", "game.zip"}).out;
  // One occurrence only: the second add, from another folder and in mixed case, replaced the first
  // member instead of adding a second one.
  EXPECT_EQ(listed.find("BBSAD.TXT"), listed.rfind("BBSAD.TXT")) << listed;
  EXPECT_EQ(python("import zipfile; print(zipfile.ZipFile('game.zip').read('BBSAD.TXT').decode(), end='')").out,
            "second\r\n");
  EXPECT_EQ(verdict("game.zip").first, 0);
}

TEST_F(PkzipStampTest, AFileWithALongNameIsStoredUnderItsDosAlias) {
  put("bbs/Night Owl advert.text", "Call us!\r\n");
  const std::string dosPath = dosPathOf(work() / "bbs/Night Owl advert.text");
  const std::string alias = dosPath.substr(dosPath.rfind('\\') + 1);
  // A long name with spaces must map to a shortened alias containing '~', and that alias becomes
  // the stored name.
  ASSERT_NE(alias.find('~'), std::string::npos) << dosPath;
  ASSERT_EQ(pkzip({"-!a", "game.zip", dosPath}).status, 0);
  EXPECT_NE(tool({"zipinfo", "-1", "game.zip"}).out.find(alias + "\n"), std::string::npos) << alias;
}

TEST_F(PkzipStampTest, DeletingANameThatMatchesNothingRewritesAndStampsWithMembersByteIdentical) {
  const std::string before = members("game.zip");
  const std::string bytesBefore = readFile(work() / "game.zip");
  const RunResult stamped = pkzip({"-!d", "game.zip", "QEL.PRO"});
  ASSERT_EQ(stamped.status, 0) << stamped.err;
  // The member list is unchanged, yet the archive bytes differ because PKZIP rewrote it to carry
  // the mark.
  EXPECT_EQ(members("game.zip"), before);
  EXPECT_NE(readFile(work() / "game.zip"), bytesBefore);  // rewritten with the mark
  EXPECT_EQ(tool({"unzip", "-t", "game.zip"}).status, 0);
  EXPECT_EQ(verdict("game.zip").first, 0);
}

TEST_F(PkzipStampTest, DeleteTakesFullNamesInAnyCaseAndOnlyTheStampingFormStamps) {
  // The stamping delete takes the full path in upper case and leaves a mark that verifies.
  ASSERT_EQ(pkzip({"-!kd", "game.zip", "DOCS/MANUAL.DOC"}).status, 0);
  EXPECT_EQ(members("game.zip").find("docs/manual.doc"), std::string::npos);
  EXPECT_EQ(verdict("game.zip").first, 0);

  // A plain -d takes a backslashed path in any case and deletes without stamping.
  const RunResult deleted = pkzip({"-d", "game.zip", "SRC\\UTIL\\X.C"});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  const std::string left = members("game.zip");
  EXPECT_EQ(left.find("src/util/x.c"), std::string::npos);
  EXPECT_NE(left.find("readme.txt"), std::string::npos);
  EXPECT_EQ(tool({"unzip", "-t", "game.zip"}).status, 0);
  // An unstamped change leaves no mark behind that would no longer match.
  EXPECT_EQ(verdict("game.zip"), std::make_pair(3, std::string("No authenticity mark: the files are not verified")));
}

TEST_F(PkzipStampTest, ACommentChangeByInfoZipKeepsTheMarkAndAMemberChangeBreaksIt) {
  ASSERT_EQ(pkzip({"-!d", "game.zip", "QEL.PRO"}).status, 0);
  // The archive comment is fed on standard input, ended by a line holding a single dot; the
  // verdict stays 0 after this change.
  ASSERT_EQ(tool({"zip", "-q", "-z", "game.zip"}, "A comment from Info-ZIP\n.\n").status, 0);
  EXPECT_EQ(verdict("game.zip").first, 0);

  put("docs/manual.doc", "Rewritten by somebody else.\r\n");
  ASSERT_EQ(tool({"zip", "-q", "game.zip", "docs/manual.doc"}).status, 0);
  const auto [status, line] = verdict("game.zip");
  // Replacing a member's contents breaks the mark: the verdict is 4 and the line starts with
  // "Authenticity mark BROKEN".
  EXPECT_EQ(status, 4);
  EXPECT_EQ(line.rfind("Authenticity mark BROKEN", 0), 0u) << line;

  const RunResult unpacked = pkunzip({"-dq", "game.zip", "OUT"});
  EXPECT_EQ(unpacked.status, 4);
  EXPECT_NE(unpacked.err.find("BROKEN"), std::string::npos) << unpacked.err;
  // PKUNZIP still extracts the changed file but exits with 4 and names the broken mark on its
  // error output.
  EXPECT_EQ(readFile(work() / "OUT" / "docs" / "manual.doc"), "Rewritten by somebody else.\r\n");
}

}  // namespace
}  // namespace qel::ziptest
