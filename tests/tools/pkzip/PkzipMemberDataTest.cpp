// Every lie a deflated member's data can tell its directory is caught when
// PKZIP stamps and when PKUNZIP tests, whether the member is small enough to
// be inflated whole or large enough to be streamed in pieces: the stamp is
// refused before anything is written, the test fails, naming the member.
#include "tools/ToolFixture.h"
#include "zip/stamp/Stamp.h"

namespace qel::ziptest {
namespace {

// Python's zipfile writes the archive: SMALL.TXT (a few KiB) and BIG.TXT
// (6 MiB, more than a member inflated whole), both deflated, then STORED.BIN.
constexpr const char* kMakeArchive = R"(
import random, sys, zipfile
random.seed(3)
words = [b'modem', b'sysop', b'upload', b'door', b'baud', b'ansi', b'node']
def text(size):
    out = bytearray()
    while len(out) < size:
        out += b' '.join(random.choice(words) for _ in range(9)) + b'\r\n'
    return bytes(out[:size])
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('SMALL.TXT', text(5000))
    z.writestr('BIG.TXT', text(6 << 20))
    z.writestr(zipfile.ZipInfo('STORED.BIN'), bytes(range(256)) * 40, zipfile.ZIP_STORED)
)";

// Tampers with one member (argv[2]) in one way (argv[3]), keeping the local
// header where the directory says and the archive otherwise well formed.
constexpr const char* kTamper = R"(
import struct, sys
path, name, how = sys.argv[1], sys.argv[2].encode(), sys.argv[3]
data = bytearray(open(path, 'rb').read())
at = data.find(b'PK\x01\x02')
while data[at + 46:at + 46 + len(name)] != name:
    at = data.find(b'PK\x01\x02', at + 4)
crc, compressed, size = struct.unpack_from('<III', data, at + 16)
local = struct.unpack_from('<I', data, at + 42)[0]
start = local + 30 + struct.unpack_from('<H', data, local + 26)[0] + struct.unpack_from('<H', data, local + 28)[0]
def both(offset_in_central, offset_in_local, value):
    struct.pack_into('<I', data, at + offset_in_central, value)
    struct.pack_into('<I', data, local + offset_in_local, value)
if how == 'crc':
    both(16, 14, crc ^ 1)
elif how == 'states-more':
    both(24, 22, size + 1)
elif how == 'states-less':
    both(24, 22, size - 1)
elif how == 'data-cut':
    both(20, 18, compressed // 2)
elif how == 'data-flipped':
    for i in range(start + compressed // 3, start + compressed // 3 + 64):
        data[i] ^= 0xA5
else:
    raise SystemExit('unknown tamper ' + how)
open(path, 'wb').write(bytes(data))
)";

class PkzipMemberDataTest : public ToolFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(python(kMakeArchive, {(work() / "pristine.zip").string()}).status, 0);
    put("bbsad.txt", "Call us!\r\n");
  }
};

TEST_F(PkzipMemberDataTest, AnUntouchedArchiveIsStampedAndVerifies) {
  std::filesystem::copy_file(work() / "pristine.zip", work() / "game.zip");
  const RunResult added = pkzip({"-!ka", "game.zip", "bbsad.txt"});
  ASSERT_EQ(added.status, 0) << added.err;
  const auto [status, last] = verdict("game.zip");
  EXPECT_EQ(status, 0) << last;
  EXPECT_NE(last.find("Authentic files Verified!"), std::string::npos) << last;
  EXPECT_EQ(tool({"unzip", "-tq", "game.zip"}).status, 0);
}

TEST_F(PkzipMemberDataTest, EachLieIsRefusedBeforeAnythingIsWrittenAndFailsTheTest) {
  for (const char* member : {"SMALL.TXT", "BIG.TXT", "STORED.BIN"}) {
    for (const char* how : {"crc", "states-more", "states-less", "data-cut", "data-flipped"}) {
      const std::string what = std::string(member) + ", " + how;
      std::filesystem::remove(work() / "game.zip");
      std::filesystem::copy_file(work() / "pristine.zip", work() / "game.zip");
      ASSERT_EQ(python(kTamper, {(work() / "game.zip").string(), member, how}).status, 0) << what;

      const std::vector<std::string> before = entries(work());
      const Snapshot old = snapshot(work() / "game.zip");
      const RunResult stamped = pkzip({"-!ka", "game.zip", "bbsad.txt"});
      EXPECT_NE(stamped.status, 0) << what;
      EXPECT_EQ(lineCount(stamped.err), 1) << what << ": " << stamped.err;
      EXPECT_NE(stamped.err.find(member), std::string::npos) << what << ": " << stamped.err;
      EXPECT_NE(stamped.err.find("not changed"), std::string::npos) << what << ": " << stamped.err;
      EXPECT_TRUE(snapshot(work() / "game.zip") == old) << what;
      EXPECT_EQ(entries(work()), before) << what;

      const RunResult tested = pkunzip({"-t", "game.zip"});
      EXPECT_NE(tested.status, 0) << what << ": " << tested.out;
      EXPECT_NE((tested.out + tested.err).find(member), std::string::npos) << what << ": " << tested.out << tested.err;
    }
  }
}

// Members are read two at a time; the one named is still the first damaged
// one in the archive's order, whichever finishes first.
TEST_F(PkzipMemberDataTest, OfTwoDamagedMembersTheFirstIsNamed) {
  std::filesystem::copy_file(work() / "pristine.zip", work() / "game.zip");
  ASSERT_EQ(python(kTamper, {(work() / "game.zip").string(), "BIG.TXT", "crc"}).status, 0);
  ASSERT_EQ(python(kTamper, {(work() / "game.zip").string(), "STORED.BIN", "crc"}).status, 0);
  for (int round = 0; round < 5; ++round) {
    const RunResult stamped = pkzip({"-!ka", "game.zip", "bbsad.txt"});
    EXPECT_NE(stamped.status, 0);
    EXPECT_NE(stamped.err.find("BIG.TXT: CRC error"), std::string::npos) << stamped.err;
    EXPECT_EQ(stamped.err.find("STORED.BIN"), std::string::npos) << stamped.err;
  }
}

// Members only libzip reads (bzip2 here) are read apart from the others,
// which are read straight from the file two at a time; the member named is
// still the first damaged one in the archive's order, whichever way each is
// read.
TEST_F(PkzipMemberDataTest, MembersOnlyLibzipReadsAreCheckedAndTheFirstDamagedIsNamed) {
  constexpr const char* kMixed = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('BZ1.TXT', b'first, through libzip ' * 500, zipfile.ZIP_BZIP2)
    z.writestr('SMALL.TXT', b'read straight from the file ' * 500, zipfile.ZIP_DEFLATED)
    z.writestr('BZ2.TXT', b'last, through libzip ' * 500, zipfile.ZIP_BZIP2)
)";
  const struct {
    std::vector<std::string> damaged;
    const char* named;  // nullptr: stamped and verified
  } cases[] = {
      {{}, nullptr},
      {{"BZ2.TXT"}, "BZ2.TXT"},
      {{"SMALL.TXT", "BZ2.TXT"}, "SMALL.TXT"},
      {{"BZ1.TXT", "SMALL.TXT"}, "BZ1.TXT"},
  };
  for (const auto& item : cases) {
    const std::string what = item.named != nullptr ? item.named : "sound";
    std::filesystem::remove(work() / "mixed.zip");
    ASSERT_EQ(python(kMixed, {(work() / "mixed.zip").string()}).status, 0);
    for (const std::string& member : item.damaged)
      ASSERT_EQ(python(kTamper, {(work() / "mixed.zip").string(), member, "crc"}).status, 0) << what;
    const std::vector<std::string> before = entries(work());
    const Snapshot old = snapshot(work() / "mixed.zip");
    const RunResult stamped = pkzip({"-!ka", "mixed.zip", "bbsad.txt"});
    if (item.named == nullptr) {
      ASSERT_EQ(stamped.status, 0) << stamped.err;
      const auto [status, last] = verdict("mixed.zip");
      EXPECT_EQ(status, 0) << last;
      EXPECT_NE(last.find("Authentic files Verified!"), std::string::npos) << last;
      continue;
    }
    EXPECT_NE(stamped.status, 0) << what;
    EXPECT_EQ(lineCount(stamped.err), 1) << what << ": " << stamped.err;
    EXPECT_NE(stamped.err.find(std::string(item.named) + ": "), std::string::npos) << what << ": " << stamped.err;
    for (const std::string& member : item.damaged) {
      if (member != item.named) {
        EXPECT_EQ(stamped.err.find(member), std::string::npos) << what << ": " << stamped.err;
      }
    }
    EXPECT_TRUE(snapshot(work() / "mixed.zip") == old) << what;
    EXPECT_EQ(entries(work()), before) << what;
  }
}

// What each mark version's member digest is made of, pinned against
// Python's hashlib: version 3 the contents, version 4 the method (two bytes,
// little-endian) and the stored data, for a member inflated whole, one
// streamed and one stored.
TEST_F(PkzipMemberDataTest, EachMarkVersionDigestsWhatItSays) {
  constexpr const char* kDigests = R"(
import hashlib, struct, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z, open(sys.argv[1], 'rb') as f:
    for info in z.infolist():
        f.seek(info.header_offset + 26)
        n, e = struct.unpack('<HH', f.read(4))
        f.seek(info.header_offset + 30 + n + e)
        stored = f.read(info.compress_size)
        print(info.filename, 3, hashlib.sha256(z.read(info)).hexdigest())
        print(info.filename, 4, hashlib.sha256(struct.pack('<H', info.compress_type) + stored).hexdigest())
)";
  const RunResult expected = python(kDigests, {(work() / "pristine.zip").string()});
  ASSERT_EQ(expected.status, 0) << expected.err;
  std::string made;
  const zip::Archive archive = zip::Archive::open(work() / "pristine.zip", false);
  for (const zip::Member& member : archive.members()) {
    for (const int version : {3, 4}) {
      const zip::Digest digest = zip::factsOf(archive, member, version).content;
      made += member.rawName + " " + std::to_string(version) + " ";
      for (const unsigned char byte : digest) made += "0123456789abcdef"[byte >> 4], made += "0123456789abcdef"[byte & 15];
      made += "\n";
    }
  }
  EXPECT_EQ(made, expected.out);
  // The members read two at a time give the same facts as one by one.
  const std::vector<zip::MemberFacts> together = zip::factsOf(archive, archive.members(), 4);
  ASSERT_EQ(together.size(), 3u);
  for (std::size_t i = 0; i < together.size(); ++i)
    EXPECT_EQ(together[i].content, zip::factsOf(archive, archive.members()[i], 4).content) << i;
}

}  // namespace
}  // namespace qel::ziptest
