// The authenticity mark: an Ed25519 signature over a digest of every
// member's raw name, uncompressed size and member digest, members in name
// order, and (since version 2) a digest of the central directory as written,
// with the mark's own data blanked. A member's digest is made over its
// contents in versions 1 to 3, and from version 4 on over its method (two
// bytes, little-endian) and its stored data, the bytes as they lie in the
// archive: half the hashing of the contents for a typical member, and the
// contents follow from those bytes, whose CRC is still checked. Versions 1
// and 2 make every digest with BLAKE2b-256, versions 3 and 4 with SHA-256
// (see ContentDigest.h); the layout of versions 3 and 4 is that of version
// 2. The comment is not covered: a comment change keeps the mark. Any change
// to a member breaks it, and so, from version 2 on, does any change to the
// directory: another name, CRC, size, date, mode (a file made a link), extra
// field or member added or removed.
//
// The mark travels as one extra field (header ID 0x4C51, "QL") in the central
// directory entry of the archive's first member:
//   "QELM", version (1 to 4), public key (32), fingerprint (16), signing time
//   (8, seconds since 1970, little-endian), board name length (1) and name
//   (CP437, at most 40), [version 2 on: the members' digest (32)], signature (64).
// The signature covers a fixed label, the version, the public key, the time,
// the board name, the members' digest and [version 2 on] the directory's
// digest. The key's fingerprint is BLAKE2b in every version.
// Version 2 on carries the members' digest so that the directory alone can show
// that an archive is still the one signed, without reading any member.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ziplib/ContentDigest.h"
#include "ziplib/SigningKey.h"

namespace qel::zip {

inline constexpr std::uint16_t kMarkHeaderId = 0x4C51;
inline constexpr int kNewMarkVersion = 4;  // what new marks are made with

// Whether a mark's member digests cover each member's method and stored
// data (version 4 on) rather than its contents.
inline bool digestsStoredData(int markVersion) { return markVersion >= 4; }

struct MemberFacts {
  std::string rawName;
  std::uint64_t size = 0;
  Digest content{};
};

// The digest the signature covers, made with the hash of markVersion (as
// the members' content digests must be); members are taken in name order.
Digest membersDigest(std::vector<MemberFacts> members, int markVersion);

// The extra field's data for a mark of version 2 or later (the older ones
// only for checking them). Its length does not depend on the digests: a mark
// made with a blank directory digest holds the place of the real one until
// the directory is written.
std::vector<unsigned char> makeMark(const SigningKey& key, std::string_view boardName, std::int64_t signedAt,
                                    const Digest& members, const Digest& directory, int version = kNewMarkVersion);

enum class MarkState { Missing, Broken, Verified };

struct MarkReport {
  MarkState state = MarkState::Missing;
  std::string reason;       // why it is broken
  std::string fingerprint;  // the signer's, when the mark could be read
  std::string boardName;    // CP437
  std::int64_t signedAt = 0;
  PublicKey publicKey{};
  int version = 0;
  Digest members{};  // as the mark states it (version 2 on)
};

// The mark version whose hash a found mark's field asks for: its own when it
// is readable, else the new one (the field is then judged broken anyway).
int hashVersionOf(std::span<const unsigned char> field);

// Reads a mark's field without checking it against any members (fingerprint,
// board name and key); state Broken when the field is unreadable.
MarkReport readMark(std::span<const unsigned char> field);

// Checks a mark's field against the members' and the directory's digests
// (a version 1 mark covers no directory), both made with the mark's hash.
MarkReport checkMark(std::span<const unsigned char> field, const Digest& members, const Digest& directory);

// Whether a mark of version 2 on was made for this directory (digested with
// the mark's hash), taking the members'
// digest from the mark: true means no member was added, removed or changed
// in the directory since signing; the contents themselves are not checked.
bool markFitsDirectory(std::span<const unsigned char> field, const Digest& directory);

}  // namespace qel::zip
