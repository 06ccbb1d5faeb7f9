// The mark vouches only for what every common ZIP reader would extract: an
// archive that other readers could take for different members (a second end
// record hidden in the comment, a member renamed through a Unicode Path
// field) is refused by every form as a broken mark.
#include "tools/ToolFixture.h"

namespace qel::ziptest {
namespace {

// Appends to the comment of an archive that has none a complete archive of
// its own (local header, directory entry, end record) for README.TXT, then
// a few bytes so that the forged end record is not the file's last bytes.
// Info-ZIP and zipfile scan backwards for the end record and find it first.
constexpr const char* kForgeEndRecord = R"(
import struct, sys, zlib
path, payload = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
assert data[-22:-18] == b'PK\x05\x06' and data[-2:] == b'\0\0'
base = len(data)
if payload == 'archive':
    name, body = b'README.TXT', b'forged\r\n'
    crc = zlib.crc32(body)
    local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0, crc, len(body), len(body), len(name), 0) + name + body
    central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 0, 0, 0, crc, len(body), len(body),
                          len(name), 0, 0, 0, 0, 0, base) + name
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), base + len(local), 0)
    comment = local + central + end + b'tail'
else:
    comment = b'Welcome ' + bytes.fromhex(payload) + b' to the board'
open(path, 'wb').write(data[:-2] + struct.pack('<H', len(comment)) + comment)
)";

// Renames the stamped member READ.TXT to READ.BAT in both its headers and
// turns its placeholder extra field into a Unicode Path field (0x7075) that
// still says READ.TXT, with the CRC of the new raw name as the field asks.
constexpr const char* kUnicodePath = R"(
import struct, sys, zlib
path = sys.argv[1]
data = open(path, 'rb').read()
old, new = b'READ.TXT', b'READ.BAT'
field = b'\x01' + struct.pack('<I', zlib.crc32(old)) + old
assert data.count(struct.pack('<HH', 0x9999, len(field)) + field) == 2
data = data.replace(struct.pack('<HH', 0x9999, len(field)) + field, b'@FIELD@')
field = b'\x01' + struct.pack('<I', zlib.crc32(new)) + old
data = data.replace(old, new).replace(b'@FIELD@', struct.pack('<HH', 0x7075, len(field)) + field)
open(path, 'wb').write(data)
)";

constexpr const char* kPlaceholder = R"(
import struct, sys, zipfile, zlib
field = b'\x01' + struct.pack('<I', zlib.crc32(b'READ.TXT')) + b'READ.TXT'
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    info = zipfile.ZipInfo('READ.TXT')
    info.extra = struct.pack('<HH', 0x9999, len(field)) + field
    z.writestr(info, 'Read me first.\r\n')
    z.writestr('GAME.EXE', 'MZ' + 'x' * 100)
)";

// Makes the member readme.txt a symbolic link in the directory (Unix mode
// 0120777, made on Unix), its contents and everything else unchanged.
constexpr const char* kMakeLink = R"(
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
at = data.find(b'PK\x01\x02')
while data[at + 46:at + 46 + struct.unpack_from('<H', data, at + 28)[0]] != b'readme.txt':
    at = data.find(b'PK\x01\x02', at + 4)
data[at + 5] = 3
struct.pack_into('<I', data, at + 38, 0o120777 << 16)
open(path, 'wb').write(bytes(data))
)";

class MarkTrustTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    put("game.exe", "MZ" + std::string(300, 'g'));
    put("bbsad.txt", "Call us!\r\n");
    stampedGame();
  }

  void stampedGame() {
    std::filesystem::remove(work() / "game.zip");
    infoZip("game.zip", {"readme.txt", "game.exe"});
    ASSERT_EQ(pkzip({"-!d", "game.zip", "QEL.PRO"}).status, 0);
  }

  // Every form refuses the archive with the broken mark's status and leaves
  // it as it was.
  void expectEveryFormRefuses(const std::string& what, const std::string& member) {
    const Snapshot before = snapshot(work() / "game.zip");
    const RunResult tested = pkunzip({"-t", "game.zip"});
    EXPECT_EQ(tested.status, 4) << what << ": " << tested.out << tested.err;
    EXPECT_EQ(tested.out.find("Verified"), std::string::npos) << what;
    EXPECT_NE((tested.out + tested.err).find("BROKEN"), std::string::npos) << what << ": " << tested.err;
    const std::vector<std::vector<std::string>> unzipForms = {
        {"-dq", "game.zip", "out"}, {"-cm", "game.zip", member}};
    for (const auto& args : unzipForms) {
      const RunResult result = pkunzip(args);
      EXPECT_EQ(result.status, 4) << what << " PKUNZIP " << args[0] << ": " << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(work() / "out")) << what;
    const std::vector<std::vector<std::string>> zipForms = {
        {"-vb", "game.zip"}, {"-!a", "game.zip", "bbsad.txt"}, {"-d", "game.zip", "GAME.EXE"}, {"-!z", "game.zip"}};
    for (const auto& args : zipForms) {
      const RunResult result = pkzip(args, "new comment");
      EXPECT_EQ(result.status, 4) << what << " PKZIP " << args[0] << ": " << result.err;
    }
    EXPECT_TRUE(snapshot(work() / "game.zip") == before) << what;
  }
};

TEST_F(MarkTrustTest, AnEndRecordSignatureInTheCommentIsRefusedByEveryForm) {
  // The forged archive is what Python's zipfile sees: the attack is real.
  ASSERT_EQ(python(kForgeEndRecord, {"game.zip", "archive"}).status, 0);
  EXPECT_EQ(python("import zipfile; print(zipfile.ZipFile('game.zip').read('README.TXT').decode(), end='')").out,
            "forged\r\n");
  expectEveryFormRefuses("forged archive in the comment", "README.TXT");

  const struct {
    const char* what;
    const char* hex;
  } signatures[] = {
      {"end record", "504b0506"}, {"ZIP64 locator", "504b0607"}, {"ZIP64 end record", "504b0606"}};
  for (const auto& signature : signatures) {
    stampedGame();
    ASSERT_EQ(python(kForgeEndRecord, {"game.zip", signature.hex}).status, 0);
    expectEveryFormRefuses(signature.what, "README.TXT");
  }
}

TEST_F(MarkTrustTest, AMemberRenamedThroughAUnicodePathFieldIsRefused) {
  ASSERT_EQ(python(kPlaceholder, {"game.zip"}).status, 0);
  ASSERT_EQ(pkzip({"-!d", "game.zip", "QEL.PRO"}).status, 0);
  ASSERT_EQ(verdict("game.zip").first, 0);
  ASSERT_EQ(python(kUnicodePath, {"game.zip"}).status, 0);
  EXPECT_EQ(python("import zipfile; print(zipfile.ZipFile('game.zip').namelist()[0])").out, "READ.BAT\n");
  expectEveryFormRefuses("Unicode Path field naming another member", "READ.BAT");
}

TEST_F(MarkTrustTest, TheMarkCoversTheMembersFileType) {
  ASSERT_EQ(verdict("game.zip").first, 0);
  ASSERT_EQ(python(kMakeLink, {"game.zip"}).status, 0);
  ASSERT_NE(tool({"zipinfo", "game.zip"}).out.find("lrwx"), std::string::npos);
  const auto [status, last] = verdict("game.zip");
  EXPECT_EQ(status, 4) << last;
  EXPECT_NE(last.find("BROKEN"), std::string::npos) << last;
}

}  // namespace
}  // namespace qel::ziptest
