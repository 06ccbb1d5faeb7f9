// The authenticity mark: an Ed25519 signature made by the board's key.
//
// Version 5, the one new marks have, covers every byte of the archive but
// its comment (see ArchiveDigest.h): the signature covers the front digest
// (every byte in front of the directory) and the tail digest (the
// directory, any ZIP64 records and the end record up to the comment's
// length). A comment change keeps the mark; any other changed, added or
// removed byte breaks it, local headers, data descriptors and bytes between
// members included.
//
// The older versions, still verified, cover less. They sign a digest of
// every member's raw name, uncompressed size and member digest, members in
// name order, and (from version 2 on) a digest of the central directory as
// written, with every mark field's data blanked (DirectoryDigest.h). A
// member's digest is made over its contents in versions 1 to 3, and in
// version 4 over its method (two bytes, little-endian) and its stored data.
// Versions 1 and 2 make every digest with BLAKE2b-256, versions 3 on with
// SHA-256. None of them covers a local header, a data descriptor, or bytes
// that no member accounts for; version 1 not even the directory.
//
// The mark travels as one extra field (header ID 0x4C51, "QL") in the central
// directory entry of the archive's first member:
//   "QELM", version (1 to 5), public key (32), fingerprint (16), signing time
//   (8, seconds since 1970, little-endian), board name length (1) and name
//   (CP437, at most 40), [version 2 on: the stated digest (32): the members'
//   digest, in version 5 the front digest], signature (64).
// The signature covers a fixed label, the version, the public key, the time,
// the board name, the stated digest and [version 2 on] the directory's
// digest (in version 5 the tail digest). The key's fingerprint is BLAKE2b in
// every version. The stated digest lets the directory alone show that an
// archive is still the one signed, without reading any member.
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
inline constexpr int kNewMarkVersion = 5;  // what new marks are made with

// Whether a mark is made over every byte but the comment (version 5 on)
// rather than over member digests.
inline bool coversEveryByte(int markVersion) { return markVersion >= 5; }

// Whether a mark's member digests cover each member's method and stored
// data (version 4) rather than its contents.
inline bool digestsStoredData(int markVersion) { return markVersion == 4; }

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
