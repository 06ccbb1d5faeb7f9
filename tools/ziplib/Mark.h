// The authenticity mark: an Ed25519 signature over a BLAKE2b digest of every
// member's raw name, uncompressed size and content digest, members in name
// order. The comment, extra fields, offsets and compression are not covered:
// a comment change keeps the mark, any change to a member breaks it.
//
// The mark travels as one extra field (header ID 0x4C51, "QL") in the central
// directory entry of the archive's first member:
//   "QELM", version 1, public key (32), fingerprint (16), signing time
//   (8, seconds since 1970, little-endian), board name length (1) and name
//   (CP437, at most 40), signature (64).
// The signature covers a fixed label, the version, the public key, the time,
// the board name and the members' digest.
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

// The extra field's data for a new mark.
std::vector<unsigned char> makeMark(const SigningKey& key, std::string_view boardName, std::int64_t signedAt,
                                    const Digest& members);

enum class MarkState { Missing, Broken, Verified };

struct MarkReport {
  MarkState state = MarkState::Missing;
  std::string reason;       // why it is broken
  std::string fingerprint;  // the signer's, when the mark could be read
  std::string boardName;    // CP437
  std::int64_t signedAt = 0;
  PublicKey publicKey{};
};

// Reads a mark's field without checking it against any members (fingerprint,
// board name and key); state Broken when the field is unreadable.
MarkReport readMark(std::span<const unsigned char> field);

// Checks a mark's field against the members' digest.
MarkReport checkMark(std::span<const unsigned char> field, const Digest& members);

}  // namespace qel::zip
