// PKZIP -!z on an archive this board stamped: what it says about the mark
// is true. It changes only the end record while the directory is still the
// one signed, and then says the mark was kept unchecked; any other archive is
// rewritten, every member read, and stamped afresh.
#include <fcntl.h>
#include <sodium.h>
#include <zip.h>

#include <unistd.h>

#include <ctime>
#include <map>
#include <optional>
#include <sstream>

#include "toolkit/host/UniqueFd.h"
#include "tools/ToolFixture.h"
#include "zip/stamp/Stamp.h"

namespace qel::ziptest {
namespace {

// One data byte of the stored member README.TXT flipped; the directory
// still states the old CRC.
constexpr const char* kFlipByte = R"(
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
at = data.find(b'Read me first')
assert at > 0 and data.find(b'Read me first', at + 1) < 0
data[at] ^= 0x20
open(path, 'wb').write(bytes(data))
)";

// README.TXT given other contents of the same length, its CRC fixed in both
// headers: a consistent archive, but not the one signed.
constexpr const char* kRewriteMember = R"(
import struct, sys, zlib
path = sys.argv[1]
data = open(path, 'rb').read()
old, new = b'Read me first.\r\n', b'Read me LAST!!\r\n'
assert len(old) == len(new) and data.count(old) == 1
before, after = struct.pack('<I', zlib.crc32(old)), struct.pack('<I', zlib.crc32(new))
assert data.count(before) == 2
open(path, 'wb').write(data.replace(old, new).replace(before, after))
)";

class PkzipCommentMarkTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");  // short enough for Info-ZIP to store it
    put("game.exe", "MZ" + std::string(3000, 'g'));
  }
  void stampedGame() {
    std::filesystem::remove(work() / "game.zip");
    infoZip("game.zip", {"readme.txt", "game.exe"});
    ASSERT_EQ(pkzip({"-!d", "game.zip", "QEL.PRO"}).status, 0);
    ASSERT_EQ(markVersion("game.zip"), zip::kNewMarkVersion);
  }
  int markVersion(const std::string& name) {
    const zip::Archive archive = zip::Archive::open(work() / name, false);
    return zip::readMark(zip::findMark(archive).field).version;
  }
  // Puts a mark field on game.zip's first entry, through libzip.
  void putMarkField(const std::vector<unsigned char>& field) {
    zip_t* archive = zip_open((work() / "game.zip").c_str(), 0, nullptr);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zip_file_extra_field_set(archive, 0, zip::kMarkHeaderId, ZIP_EXTRA_FIELD_NEW, field.data(),
                                       static_cast<zip_uint16_t>(field.size()), ZIP_FL_CENTRAL),
              0);
    ASSERT_EQ(zip_close(archive), 0);
  }
};

TEST_F(PkzipCommentMarkTest, ItSaysStampedOnlyWhenTheMarkThenVerifies) {
  const struct {
    const char* what;
    const char* tamper;
    bool rewritten;  // sent to the full rewrite, which stamps afresh
    int verdictAfter;
  } cases[] = {
      {"untouched", nullptr, false, 0},
      {"a data byte flipped", kFlipByte, false, 1},
      {"a member rewritten with its CRC fixed", kRewriteMember, true, 0},
  };
  for (const auto& item : cases) {
    stampedGame();
    if (item.tamper != nullptr) {
      ASSERT_EQ(python(item.tamper, {"game.zip"}).status, 0) << item.what;
    }
    const RunResult set = pkzip({"-!z", "game.zip"}, "Welcome\r\n");
    const auto [status, last] = verdict("game.zip");
    if (set.out.find("stamped") != std::string::npos) {
      EXPECT_EQ(status, 0) << item.what << ": said " << set.out << " but PKUNZIP -t says " << last;
      EXPECT_NE(last.find("Authentic files Verified!"), std::string::npos) << item.what;
    }
    EXPECT_EQ(set.status, 0) << item.what << ": " << set.err;
    EXPECT_EQ(set.out.find("stamped") != std::string::npos, item.rewritten) << item.what << ": " << set.out;
    EXPECT_EQ(set.out.find("kept unchecked") != std::string::npos, !item.rewritten) << item.what << ": " << set.out;
    EXPECT_EQ(status, item.verdictAfter) << item.what << ": " << last;
  }
}

// A mark as the first version made it (members only, no directory digest),
// by a board whose key this test makes up.
std::vector<unsigned char> versionOneMark(const zip::Digest& members, const std::string& board) {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publicKey, secretKey);
  unsigned char fingerprint[16];
  crypto_generichash(fingerprint, sizeof fingerprint, publicKey, sizeof publicKey, nullptr, 0);
  std::vector<unsigned char> time;
  for (int i = 0; i < 8; ++i) time.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(std::time(nullptr)) >> (8 * i)));
  auto add = [](std::vector<unsigned char>& to, const void* data, std::size_t size) {
    to.insert(to.end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
  };
  std::vector<unsigned char> signedPart;
  add(signedPart, publicKey, sizeof publicKey);
  add(signedPart, time.data(), time.size());
  signedPart.push_back(static_cast<unsigned char>(board.size()));
  add(signedPart, board.data(), board.size());
  std::vector<unsigned char> message;
  add(message, "QEL authenticity mark\0", 22);
  message.push_back(1);
  add(message, signedPart.data(), signedPart.size());
  add(message, members.data(), members.size());
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, message.data(), message.size(), secretKey);

  std::vector<unsigned char> field;
  add(field, "QELM", 4);
  field.push_back(1);
  add(field, publicKey, sizeof publicKey);
  add(field, fingerprint, sizeof fingerprint);
  add(field, time.data(), time.size());
  field.push_back(static_cast<unsigned char>(board.size()));
  add(field, board.data(), board.size());
  add(field, signature, sizeof signature);
  return field;
}

// The change in place reads the archive's end and its directory, the same
// number of reads for 2 members or 60, and never loads libzip (nor the
// OpenSSL behind it): its cost stays that of starting a small program.
TEST_F(PkzipCommentMarkTest, AChangeInPlaceReadsAsMuchForManyMembersAsForTwoAndLoadsNoLibzip) {
  if (tool({"strace", "-o", "/dev/null", "true"}).status != 0) GTEST_SKIP() << "strace cannot trace here";
  for (int i = 0; i < 58; ++i) put("many/F" + std::to_string(i) + ".TXT", "file " + std::to_string(i) + "\r\n");
  infoZip("many.zip", {"many"});
  ASSERT_EQ(pkzip({"-!d", "many.zip", "QEL.PRO"}).status, 0);
  stampedGame();
  std::map<std::string, std::string> traced = environment;
  traced["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak check cannot work under ptrace
  auto readsOf = [&](const std::string& archive) {
    const std::filesystem::path log = work() / (archive + ".trace");
    const RunResult set = run({"strace", "-f", "-o", log.string(), "-e", "trace=openat,pread64,read",
                               toolPath("PKZIP").string(), "-!z", archive},
                              work(), "Welcome\r\n", traced);
    EXPECT_NE(set.out.find("kept unchecked"), std::string::npos) << archive << ": " << set.out << set.err;
    const std::string calls = readFile(log);
    EXPECT_EQ(calls.find("libzip"), std::string::npos) << archive << " loaded libzip";
    std::size_t reads = 0;
    for (std::size_t at = calls.find("pread64("); at != std::string::npos; at = calls.find("pread64(", at + 1)) ++reads;
    return reads;
  };
  EXPECT_EQ(readsOf("many.zip"), readsOf("game.zip"));
}

TEST_F(PkzipCommentMarkTest, AVersionOneMarkStillVerifiesAndACommentChangeStampsAfresh) {
  ASSERT_GE(sodium_init(), 0);
  infoZip("game.zip", {"readme.txt", "game.exe"});
  std::vector<zip::MemberFacts> facts;
  {
    const zip::Archive archive = zip::Archive::open(work() / "game.zip", false);
    for (const zip::Member& member : archive.members()) facts.push_back(zip::factsOf(archive, member, 1));
  }
  ASSERT_NO_FATAL_FAILURE(putMarkField(versionOneMark(zip::membersDigest(facts, 1), "Old Board")));

  const auto [status, last] = verdict("game.zip");
  EXPECT_EQ(status, 0) << last;
  EXPECT_NE(last.find("Board: Old Board"), std::string::npos) << last;

  const RunResult set = pkzip({"-!z", "game.zip"}, "Welcome\r\n");
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("stamped by Night Owl BBS"), std::string::npos) << set.out;
  EXPECT_NE(verdict("game.zip").second.find("Board: Night Owl BBS"), std::string::npos);
}

// Marks of versions 2 (BLAKE2b digests of the contents) and 3 (SHA-256 of
// the contents) by this board's own key, made the way stamps were before
// version 4: each verifies, and a comment change keeps it in place, of its
// own version and still verifying.
TEST_F(PkzipCommentMarkTest, VersionTwoAndThreeMarksStillVerifyAndACommentChangeKeepsThem) {
  ASSERT_GE(sodium_init(), 0);
  std::ostringstream notice;
  const zip::SigningKey key = zip::SigningKey::loadOrCreate(keyFile(), notice);  // the one PKZIP will load
  for (const int version : {2, 3}) {
    std::filesystem::remove(work() / "game.zip");
    infoZip("game.zip", {"readme.txt", "game.exe"});
    const std::int64_t signedAt = std::time(nullptr);
    zip::Digest members{};
    {
      std::vector<zip::MemberFacts> facts;
      const zip::Archive archive = zip::Archive::open(work() / "game.zip", false);
      for (const zip::Member& member : archive.members()) facts.push_back(zip::factsOf(archive, member, version));
      members = zip::membersDigest(facts, version);
    }
    ASSERT_NO_FATAL_FAILURE(putMarkField(zip::makeMark(key, "Old Board", signedAt, members, zip::Digest{}, version)));
    {
      // Signed over the directory as written, in the placeholder's place.
      const UniqueFd fd(::open((work() / "game.zip").c_str(), O_RDWR | O_CLOEXEC));
      ASSERT_TRUE(fd);
      const zip::CentralDirectory directory = zip::directoryOf(fd.get(), "game.zip");
      const std::vector<unsigned char> field =
          zip::makeMark(key, "Old Board", signedAt, members, zip::directoryDigest(directory, version), version);
      const std::optional<zip::MarkPlace> place = zip::markPlace(directory);
      ASSERT_TRUE(place && place->length == field.size());
      ASSERT_EQ(::pwrite(fd.get(), field.data(), field.size(), static_cast<off_t>(place->offset)),
                static_cast<ssize_t>(field.size()));
    }
    ASSERT_EQ(markVersion("game.zip"), version);
    const auto [status, last] = verdict("game.zip");
    EXPECT_EQ(status, 0) << "version " << version << ": " << last;
    EXPECT_NE(last.find("Board: Old Board"), std::string::npos) << last;

    const RunResult set = pkzip({"-!z", "game.zip"}, "Welcome\r\n");
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("kept unchecked"), std::string::npos) << set.out;
    EXPECT_EQ(markVersion("game.zip"), version);
    const auto [after, text] = verdict("game.zip");
    EXPECT_EQ(after, 0) << "version " << version << ": " << text;
    EXPECT_NE(text.find("Board: Old Board"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace qel::ziptest
