// The authenticity mark: an Ed25519 signature over a BLAKE2b digest of every
// member's raw name, uncompressed size and content digest, members in name
// order, and (since version 2) a digest of the central directory as written,
// with the mark's own data blanked. The comment is not covered: a comment
// change keeps the mark. Any change to a member breaks it, and so, for a
// version 2 mark, does any change to the directory: another name, CRC, size,
// date, mode (a file made a link), extra field or member added or removed.
//
// The mark travels as one extra field (header ID 0x4C51, "QL") in the central
// directory entry of the archive's first member:
//   "QELM", version (1 or 2), public key (32), fingerprint (16), signing time
//   (8, seconds since 1970, little-endian), board name length (1) and name
//   (CP437, at most 40), [version 2: the members' digest (32)], signature (64).
// The signature covers a fixed label, the version, the public key, the time,
// the board name, the members' digest and [version 2] the directory's digest.
// Version 2 carries the members' digest so that the directory alone can show
// that an archive is still the one signed, without reading any member.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ziplib/SigningKey.h"

namespace qel::zip {

inline constexpr std::uint16_t kMarkHeaderId = 0x4C51;

using Digest = std::array<unsigned char, 32>;

struct MemberFacts {
  std::string rawName;
  std::uint64_t size = 0;
  Digest content{};
};

// BLAKE2b-256 of a member's contents, fed piece by piece.
class ContentDigest {
 public:
  ContentDigest();
  void add(std::string_view bytes);
  Digest finish();

 private:
  crypto_generichash_state state_;
};

// The digest the signature covers; members are taken in name order.
Digest membersDigest(std::vector<MemberFacts> members);

// The extra field's data for a new (version 2) mark. Its length does not
// depend on the digests: a mark made with a blank directory digest holds the
// place of the real one until the directory is written.
std::vector<unsigned char> makeMark(const SigningKey& key, std::string_view boardName, std::int64_t signedAt,
                                    const Digest& members, const Digest& directory);

enum class MarkState { Missing, Broken, Verified };

struct MarkReport {
  MarkState state = MarkState::Missing;
  std::string reason;       // why it is broken
  std::string fingerprint;  // the signer's, when the mark could be read
  std::string boardName;    // CP437
  std::int64_t signedAt = 0;
  PublicKey publicKey{};
  int version = 0;
  Digest members{};  // as the mark states it (version 2)
};

// Reads a mark's field without checking it against any members (fingerprint,
// board name and key); state Broken when the field is unreadable.
MarkReport readMark(std::span<const unsigned char> field);

// Checks a mark's field against the members' and the directory's digests
// (a version 1 mark covers no directory).
MarkReport checkMark(std::span<const unsigned char> field, const Digest& members, const Digest& directory);

// Whether a version 2 mark was made for this directory, taking the members'
// digest from the mark: true means no member was added, removed or changed
// in the directory since signing; the contents themselves are not checked.
bool markFitsDirectory(std::span<const unsigned char> field, const Digest& directory);

}  // namespace qel::zip
