// PKUNZIP: unpacking that never leaves its directory, the member view
// written through, and archive bombs and damage stopped.
#include <sys/stat.h>
#include <unistd.h>

#include "tools/ToolFixture.h"

namespace qel::ziptest {
namespace {

// Builds an archive with Python, whose zipfile stores any name it is given.
constexpr const char* kCraft = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name in sys.argv[2:]:
        z.writestr(zipfile.ZipInfo(name), 'written by ' + name)
)";

class PkunzipTest : public ToolFixture {
 protected:
  // Each test starts from game.zip built by Info-ZIP with two folders, plus an empty outside
  // folder that crafted names aim at and that must stay empty.
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    // Escape codes, high bytes and a trailing 0x1A make the byte-for-byte comparisons below catch
    // any text conversion during extraction.
    put("docs/manual.doc", "\x1b[1mManual\x1b[0m\r\n\xC9\xCD\xBB\r\nEnd\x1a");
    put("src/util/x.c", "int x;\n");
    infoZip("game.zip", {"readme.txt", "docs", "src"});
    std::filesystem::create_directories(work() / "outside");
  }
  // Names reach kCraft unchanged, and each member holds "written by " followed by its own name,
  // which the link test reads back.
  void craft(const std::string& archive, const std::vector<std::string>& names) const {
    std::vector<std::string> args{archive};
    args.insert(args.end(), names.begin(), names.end());
    const RunResult made = python(kCraft, args);
    ASSERT_EQ(made.status, 0) << made.err;
  }
};

TEST_F(PkunzipTest, UnpacksQuietlyIntoANewDirectoryWithItsFolders) {
  // As QEL's virus scan calls it: PKUNZIP -dq GAME.ZIP C:\WORK\QEL-DIR
  const RunResult unpacked = pkunzip({"-dq", "GAME.ZIP", "C:\\WORK\\QEL-DIR"});
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  EXPECT_EQ(unpacked.out, "");
  // The DOS-style names resolve in the work directory: GAME.ZIP finds game.zip, and
  // C:\WORK\QEL-DIR becomes work()/QEL-DIR.
  EXPECT_EQ(readFile(work() / "QEL-DIR/readme.txt"), readFile(work() / "readme.txt"));
  EXPECT_EQ(readFile(work() / "QEL-DIR/docs/manual.doc"), readFile(work() / "docs/manual.doc"));
  EXPECT_EQ(readFile(work() / "QEL-DIR/src/util/x.c"), "int x;\n");
  EXPECT_EQ(entries(work() / "QEL-DIR"), (std::vector<std::string>{"docs", "readme.txt", "src"}));
}

TEST_F(PkunzipTest, NamesLeadingOutsideRefuseTheWholeArchiveBeforeAnythingIsWritten) {
  const std::string absolute = (work() / "outside" / "absolute.txt").string();
  // Six spellings of a way out: a parent step, a parent step hidden behind a folder, an absolute
  // path, a backslash parent, a drive with a slash, and a drive-relative name.
  for (const std::string& bad : {std::string("../evil.txt"), std::string("docs/../../evil.txt"), absolute,
                                 std::string("..\\evil.txt"), std::string("C:/evil.txt"), std::string("c:evil.txt")}) {
    // good.txt comes first, so a tool that checked names only as it reached them would already
    // have written it.
    craft("bad.zip", {"good.txt", bad});
    const std::vector<std::string> before = entries(work());
    const RunResult result = pkunzip({"-dq", "bad.zip", "OUT"});
    EXPECT_NE(result.status, 0) << bad;
    EXPECT_EQ(lineCount(result.err), 1) << bad << ": " << result.err;
    EXPECT_FALSE(std::filesystem::exists(work() / "OUT" / "good.txt")) << bad;
    // The work directory listing must match exactly, so not even an empty OUT may be created.
    EXPECT_EQ(entries(work()), before) << bad;
    EXPECT_TRUE(entries(work() / "outside").empty()) << bad;
    // The parent of the work directory is where "../evil.txt" would land.
    EXPECT_FALSE(std::filesystem::exists(work().parent_path() / "evil.txt")) << bad;
  }
}

TEST_F(PkunzipTest, NeverWritesThroughLinksAndNeverCreatesThem) {
  std::filesystem::create_directories(work() / "out");
  writeFile(work() / "outside" / "victim.txt", "precious");
  std::filesystem::create_symlink(work() / "outside" / "victim.txt", work() / "out" / "victim.txt");
  std::filesystem::create_hard_link(work() / "outside" / "victim.txt", work() / "out" / "hard.txt");
  craft("files.zip", {"victim.txt", "hard.txt"});
  // Extraction must replace both planted links rather than write through them; the victim keeping
  // "precious" shows that neither the symbolic link nor the hard link was followed.
  ASSERT_EQ(pkunzip({"-dq", "files.zip", "out"}).status, 0);
  EXPECT_EQ(readFile(work() / "outside" / "victim.txt"), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(work() / "out" / "victim.txt"));
  EXPECT_EQ(readFile(work() / "out" / "victim.txt"), "written by victim.txt");

  // A folder that is a link to elsewhere is not entered.
  std::filesystem::create_directory_symlink(work() / "outside", work() / "out" / "sub");
  // sub is a link to outside, so sub/planted.txt would end up in outside if the link were entered.
  craft("folder.zip", {"sub/planted.txt"});
  const RunResult refused = pkunzip({"-dq", "folder.zip", "out"});
  EXPECT_NE(refused.status, 0);
  EXPECT_FALSE(std::filesystem::exists(work() / "outside" / "planted.txt"));

  // A link stored by Info-ZIP is refused, since other readers make a link of
  // it; once stamped it is a plain file holding its target for every reader.
  std::filesystem::create_symlink("/etc/passwd", work() / "link");
  // With -y, zip stores the symbolic link itself rather than the file it points to.
  ASSERT_EQ(tool({"zip", "-q", "-y", "link.zip", "link"}).status, 0);
  EXPECT_EQ(pkunzip({"-dq", "link.zip", "LINKED"}).status, 4);
  EXPECT_FALSE(std::filesystem::exists(work() / "LINKED" / "link"));
  // -!d with a name that matches no member stamps the archive without removing anything; after
  // that, the link member is extracted as a plain file.
  ASSERT_EQ(pkzip({"-!d", "link.zip", "QEL.PRO"}).status, 0);
  ASSERT_EQ(pkunzip({"-dq", "link.zip", "UNLINKED"}).status, 0);
  EXPECT_FALSE(std::filesystem::is_symlink(work() / "UNLINKED" / "link"));
  EXPECT_EQ(readFile(work() / "UNLINKED" / "link"), "/etc/passwd");
  EXPECT_EQ(tool({"zipinfo", "link.zip"}).out.find("lrwx"), std::string::npos);
}

TEST_F(PkunzipTest, ATargetFolderThatIsALinkIsRefused) {
  // As the virus scan calls it, with QEL-DIR planted as a link beforehand.
  const struct {
    const char* what;
    std::filesystem::path linkTo;
    const char* target;
  } cases[] = {
      {"link to a folder", work() / "outside", "C:\\WORK\\QEL-DIR"},
      {"dangling link", work() / "outside" / "made", "C:\\WORK\\QEL-DIR"},
      {"dangling link above the target", work() / "outside" / "made", "C:\\WORK\\QEL-DIR\\SUB"},
  };
  for (const auto& item : cases) {
    // outside is made empty again each round, so the check below sees only what this case wrote.
    std::filesystem::remove_all(work() / "outside");
    std::filesystem::create_directories(work() / "outside");
    std::filesystem::create_directory_symlink(item.linkTo, work() / "QEL-DIR");
    const RunResult result = pkunzip({"-dq", "GAME.ZIP", item.target});
    EXPECT_NE(result.status, 0) << item.what;
    EXPECT_EQ(lineCount(result.err), 1) << item.what << ": " << result.err;
    EXPECT_NE(result.err.find("QEL-DIR"), std::string::npos) << item.what << ": " << result.err;
    EXPECT_TRUE(entries(work() / "outside").empty()) << item.what;
    // Removes the link itself, not what it points to, so the next case can plant its own.
    std::filesystem::remove(work() / "QEL-DIR");
  }
}

// Member B's header and data lie inside member A's stored data: one stream
// counted twice, the trick of overlap bombs.
constexpr const char* kOverlapping = R"(
import struct, sys, zlib
def local(name, data):
    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0, zlib.crc32(data), len(data), len(data),
                       len(name), 0) + name + data
def central(name, data, offset):
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 0, 0, 0, zlib.crc32(data), len(data), len(data),
                       len(name), 0, 0, 0, 0, 0, offset) + name
inner = b'inner data'
outer = b'prefix' + local(b'B.TXT', inner)
members = local(b'A.TXT', outer)
directory = central(b'A.TXT', outer, 0) + central(b'B.TXT', inner, 30 + 5 + 6)
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, len(directory), len(members), 0)
open(sys.argv[1], 'wb').write(members + directory + end)
)";

TEST_F(PkunzipTest, OverlappingMembersAreRefusedAsDamaged) {
  // B's directory offset is 30 + 5 + 6 = 41: A's 30-byte local header, the 5 bytes of "A.TXT",
  // then "prefix", so B's header lies inside A's data.
  ASSERT_EQ(python(kOverlapping, {"overlap.zip"}).status, 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-t", "overlap.zip"},
                                               std::vector<std::string>{"-dq", "overlap.zip", "out"}}) {
    const RunResult result = pkunzip(args);
    // Both the test form and the extract form must fail with exactly status 1 and name the
    // overlap.
    EXPECT_EQ(result.status, 1) << args[0] << ": " << result.out << result.err;
    EXPECT_NE(result.err.find("overlap"), std::string::npos) << args[0] << ": " << result.err;
  }
  EXPECT_FALSE(std::filesystem::exists(work() / "out"));
}

TEST_F(PkunzipTest, ArchiveBombsAreStoppedBeforeTheFirstByte) {
  const struct {
    const char* what;
    const char* script;
  } bombs[] = {
      {"ratio", R"(
import zipfile
with zipfile.ZipFile('bomb.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('small.txt', 'fine')
    z.writestr('zeros.bin', bytes(4 << 20))
)"},
      {"count", R"(
import zipfile
with zipfile.ZipFile('bomb.zip', 'w') as z:
    for i in range(10001):
        z.writestr('f%05d' % i, '')
)"},
      {"total size", R"(
import os, struct, zipfile
with zipfile.ZipFile('bomb.zip', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('small.txt', 'fine')
    z.writestr('big.bin', os.urandom(11 << 20))
data = bytearray(open('bomb.zip', 'rb').read())
z = zipfile.ZipFile('bomb.zip')
info = z.getinfo('big.bin')
struct.pack_into('<I', data, info.header_offset + 22, 2200000000)
central = data.rfind(b'PK\x01\x02')
struct.pack_into('<I', data, central + 24, 2200000000)
open('bomb.zip', 'wb').write(data)
)"},
  };
  // Each script writes bomb.zip by a relative name in the work directory, replacing the previous
  // bomb.
  for (const auto& bomb : bombs) {
    const RunResult made = python(bomb.script);
    ASSERT_EQ(made.status, 0) << bomb.what << ": " << made.err;
    const RunResult result = pkunzip({"-dq", "bomb.zip", "OUT"});
    EXPECT_NE(result.status, 0) << bomb.what;
    EXPECT_NE(result.err.find("archive bomb"), std::string::npos) << bomb.what << ": " << result.err;
    // small.txt is stored before the large member, so its absence shows the check ran before
    // anything was written.
    EXPECT_FALSE(std::filesystem::exists(work() / "OUT" / "small.txt")) << bomb.what;
    // OUT is removed so that a leftover from one bomb cannot hide or fake the result for the next.
    std::filesystem::remove_all(work() / "OUT");
  }
}

TEST_F(PkunzipTest, ADamagedMemberFailsItsCrcAndIsNotLeftBehind) {
  // Changing the first byte of the stored data while leaving the recorded CRC alone makes
  // damaged.txt fail only its CRC check.
  ASSERT_EQ(python(R"(
import zipfile
with zipfile.ZipFile('crc.zip', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('good.txt', 'good')
    z.writestr('damaged.txt', 'ABCDEFGHIJ' * 10)
data = bytearray(open('crc.zip', 'rb').read())
at = data.find(b'ABCDEFGHIJ')
data[at] = ord('X')
open('crc.zip', 'wb').write(data)
)").status,
            0);
  const RunResult unpacked = pkunzip({"-dq", "crc.zip", "OUT"});
  EXPECT_NE(unpacked.status, 0);
  EXPECT_NE(unpacked.err.find("CRC"), std::string::npos) << unpacked.err;
  // The intact member is kept, and the damaged one is deleted rather than left partly written.
  EXPECT_EQ(entries(work() / "OUT"), std::vector<std::string>{"good.txt"});
  const RunResult tested = pkunzip({"-t", "crc.zip"});
  EXPECT_EQ(tested.status, 1);
  // -t reports each CRC failure on standard output with exit status 1, while extraction reports on
  // standard error.
  EXPECT_NE(tested.out.find("damaged.txt: CRC error"), std::string::npos) << tested.out;
}

// The verdict names what is wrong: an encrypted member is not a damaged
// one, and a ZIP file cut short is a damaged archive, not something else.
TEST_F(PkunzipTest, TestSaysEncryptedAndCutShortForWhatTheyAre) {
  // One stored member with the encryption flag set in both its headers (no
  // data descriptor, which PKUNZIP refuses as a shape of its own).
  const RunResult locked = python(R"(
import struct, zipfile
with zipfile.ZipFile('locked.zip', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('readme.txt', 'twelve bytes and some more of them')
data = bytearray(open('locked.zip', 'rb').read())
for signature, at in ((b'PK\x03\x04', 6), (b'PK\x01\x02', 8)):
    start = data.find(signature)
    flags, = struct.unpack_from('<H', data, start + at)
    struct.pack_into('<H', data, start + at, flags | 1)
open('locked.zip', 'wb').write(data)
)");
  ASSERT_EQ(locked.status, 0) << locked.err;
  const RunResult encrypted = pkunzip({"-t", "locked.zip"});
  EXPECT_EQ(encrypted.status, 1);
  EXPECT_NE(encrypted.out.find("\n1 encrypted member(s) not tested; authenticity not checked\n"), std::string::npos)
      << encrypted.out;
  EXPECT_EQ(encrypted.out.find("damaged"), std::string::npos) << encrypted.out;

  const std::string whole = readFile(work() / "game.zip");
  // Keeping only the first half loses the central directory and the end record, which is the case
  // the cut-short message describes.
  writeFile(work() / "cut.zip", whole.substr(0, whole.size() / 2));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-t", "cut.zip"}, std::vector<std::string>{"-dq", "cut.zip", "OUT"}}) {
    const RunResult cut = pkunzip(args);
    // The test form and the extract form must give the same status and the same single line of
    // error.
    EXPECT_EQ(cut.status, 1) << args[0];
    EXPECT_NE(cut.err.find("cut.zip: damaged ZIP archive: its directory cannot be found (cut short?)"),
              std::string::npos)
        << cut.err;
    EXPECT_EQ(lineCount(cut.err), 1) << cut.err;
  }
  // A file that never was a ZIP archive is still called that.
  writeFile(work() / "text.zip", "just some text\r\n");
  // A file with no ZIP structure at all gets a different message from one that is damaged.
  EXPECT_NE(pkunzip({"-t", "text.zip"}).err.find("text.zip: not a ZIP archive"), std::string::npos);
}

TEST_F(PkunzipTest, MemberViewWritesTheTextThroughWhenNotOnATerminal) {
  // The upper-case name with a forward slash selects docs/manual.doc, and because standard output
  // is a file rather than a terminal, the bytes, escapes and 0x1A included, must come through
  // unchanged.
  const RunResult shown = pkunzip({"-cm", "game.zip", "DOCS/MANUAL.DOC"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, readFile(work() / "docs/manual.doc"));
  const RunResult missing = pkunzip({"-cm", "game.zip", "NOPE.TXT"});
  EXPECT_NE(missing.status, 0);
  // An unknown member name fails with exactly one line of error.
  EXPECT_EQ(lineCount(missing.err), 1);
}

}  // namespace
}  // namespace qel::ziptest
