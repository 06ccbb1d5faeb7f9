// Which hash each mark version's digests are made with. A mark is checked
// against digests made afresh, so a version reading with the wrong hash
// breaks every mark of it; these pin the choice, and piecewise feeding.
#include <gtest/gtest.h>
#include <sodium.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "zip/mark/ArchiveDigest.h"
#include "zip/mark/ContentDigest.h"
#include "zip/mark/Sha256.h"

namespace qel::ziptest {
namespace {

std::string hex(const zip::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

zip::Digest blake2b(std::string_view bytes) {
  zip::Digest digest{};
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                     nullptr, 0);
  return digest;
}

zip::Digest sha256(std::string_view bytes) {
  zip::Digest digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return digest;
}

TEST(MarkHashTest, VersionsOneAndTwoHashWithBlake2bAndThreeAndFourWithSha256) {
  ASSERT_GE(sodium_init(), 0);
  const std::string message = "abc";
  const struct {
    int version;
    std::string expected;
  } cases[] = {
      {1, hex(blake2b(message))},
      {2, hex(blake2b(message))},
      // FIPS 180-2's example for "abc".
      {3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {4, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  const std::string large(3 << 20, 'q');
  for (const auto& item : cases) {
    zip::ContentDigest digest(item.version);
    digest.add(message);
    EXPECT_EQ(hex(digest.finish()), item.expected) << "version " << item.version;

    // Fed in uneven pieces (as members are read) it gives the digest of the whole.
    zip::ContentDigest whole(item.version);
    whole.add(large);
    zip::ContentDigest pieces(item.version);
    for (std::size_t at = 0, piece = 1; at < large.size(); at += piece, piece = piece * 3 + 1)
      pieces.add(std::string_view(large).substr(at, piece));
    const std::string wholeDigest = hex(whole.finish());
    EXPECT_EQ(hex(pieces.finish()), wholeDigest) << "version " << item.version;
    if (item.version >= 3) {
      EXPECT_EQ(wholeDigest, hex(sha256(large))) << "version " << item.version;
    }
  }
  for (const int unknown : {0, 6}) EXPECT_THROW(zip::ContentDigest{unknown}, std::invalid_argument) << unknown;
}

// The mark's SHA-256 (OpenSSL's, on the SHA instructions where the CPU has
// them) against libsodium's one-shot digest: every length around the block
// and padding boundaries and a large one, fed whole and in pieces that
// split blocks anywhere.
TEST(MarkHashTest, Sha256AgreesWithLibsodiumAtEveryBoundary) {
  ASSERT_GE(sodium_init(), 0);
  std::string bytes;
  for (std::size_t i = 0; i < (1 << 20) + 4200; ++i) bytes.push_back(static_cast<char>((i * 131 + i / 7) & 0xFF));
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 4200; length += length < 300 ? 1 : 97) lengths.push_back(length);
  lengths.push_back(bytes.size());
  for (const std::size_t length : lengths) {
    const std::string_view input = std::string_view(bytes).substr(0, length);
    zip::Sha256 whole;
    whole.add(input);
    EXPECT_EQ(hex(whole.finish()), hex(sha256(input))) << length << " bytes";
    zip::Sha256 pieces;
    for (std::size_t at = 0, piece = 1 + length % 5; at < length; at += piece, piece = piece * 2 + 3)
      pieces.add(input.substr(at, std::min(piece, length - at)));
    EXPECT_EQ(hex(pieces.finish()), hex(sha256(input))) << length << " bytes in pieces";
  }
}

// The front's chunks are hashed on two threads at once, each with its own
// OpenSSL context: every chunk's digest as one thread alone makes it.
TEST(MarkHashTest, FrontChunksHashedOnTwoThreadsAreEachChunksDigest) {
  ASSERT_GE(sodium_init(), 0);
  std::string bytes(5 * zip::kFrontChunk + 12345, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  const int fd = ::memfd_create("chunks", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  const std::vector<zip::Digest> chunks = zip::frontChunkDigests(fd, bytes.size(), "chunks");
  ::close(fd);
  ASSERT_EQ(chunks.size(), 6u);
  for (std::size_t i = 0; i < chunks.size(); ++i)
    EXPECT_EQ(hex(chunks[i]), hex(sha256(std::string_view(bytes).substr(i * zip::kFrontChunk, zip::kFrontChunk)))) << "chunk " << i;
}

}  // namespace
}  // namespace qel::ziptest
