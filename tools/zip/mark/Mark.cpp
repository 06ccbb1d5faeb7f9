// Building, reading and checking the authenticity mark.
#include "zip/mark/Mark.h"

#include <algorithm>
#include <stdexcept>

namespace qel::zip {
namespace {

constexpr std::string_view kMagic = "QELM";
constexpr int kFirstVersion = 1;
constexpr int kLastVersion = kNewMarkVersion;  // the newest this program reads
constexpr std::string_view kSignedLabel{"QEL authenticity mark\0", 22};
constexpr std::size_t kFingerprintBytes = 16;
// Magic 4, version 1, public key, fingerprint 16, signing time 8, board-name length 1, then the
// signature. The board name, and from version 2 the stated members digest, come on top of this.
constexpr std::size_t kFixedSize = 4 + 1 + crypto_sign_PUBLICKEYBYTES + kFingerprintBytes + 8 + 1 + crypto_sign_BYTES;

void append(std::vector<unsigned char>& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// An unkeyed 16-byte BLAKE2b of the public key. It is stored in the field so that readMark can
// tell whether it belongs to the key.
std::array<unsigned char, kFingerprintBytes> fingerprintBytes(const PublicKey& key) {
  std::array<unsigned char, kFingerprintBytes> hash{};
  crypto_generichash(hash.data(), hash.size(), key.data(), key.size(), nullptr, 0);
  return hash;
}

// Repeats the field's version, key, time, board name and members digest, but not its fingerprint.
// From version 2 it also adds the directory digest, which the field itself never carries.
std::vector<unsigned char> signedMessage(int version, const PublicKey& key, std::int64_t signedAt,
                                         std::string_view boardName, const Digest& members, const Digest& directory) {
  std::vector<unsigned char> message;
  append(message, kSignedLabel.data(), kSignedLabel.size());
  message.push_back(static_cast<unsigned char>(version));
  append(message, key.data(), key.size());
  putLe(message, static_cast<std::uint64_t>(signedAt), 8);
  // One length byte, then the name, so the message parts stay apart even when the name is empty.
  message.push_back(static_cast<unsigned char>(boardName.size()));
  append(message, boardName.data(), boardName.size());
  append(message, members.data(), members.size());
  if (version >= 2) append(message, directory.data(), directory.size());
  return message;
}

bool signatureHolds(std::span<const unsigned char> field, const MarkReport& report, const Digest& members,
                    const Digest& directory) {
  // The signature is the field's last crypto_sign_BYTES bytes. Callers reach this only after
  // readMark has checked the field's exact length.
  const unsigned char* signature = field.data() + field.size() - crypto_sign_BYTES;
  const std::vector<unsigned char> message =
      signedMessage(report.version, report.publicKey, report.signedAt, report.boardName, members, directory);
  // libsodium returns 0 only when the signature verifies under the key the mark itself carries.
  return crypto_sign_verify_detached(signature, message.data(), message.size(), report.publicKey.data()) == 0;
}

MarkReport broken(MarkReport report, std::string reason) {
  report.state = MarkState::Broken;
  report.reason = std::move(reason);
  return report;
}

}  // namespace

Digest membersDigest(std::vector<MemberFacts> members, int markVersion) {
  // Sorting by raw name makes the digest independent of the order the members were listed in.
  // stable_sort keeps duplicate names in their given order.
  std::stable_sort(members.begin(), members.end(),
                   [](const MemberFacts& a, const MemberFacts& b) { return a.rawName < b.rawName; });
  std::vector<unsigned char> header;
  append(header, "QEL members\0", 12);
  putLe(header, members.size(), 8);
  ContentDigest digest(markVersion);
  digest.add(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
  for (const MemberFacts& member : members) {
    std::vector<unsigned char> record;
    // Each record is the name length (4 bytes), the name, the size (8 bytes) and the member's
    // content digest.
    putLe(record, member.rawName.size(), 4);
    append(record, member.rawName.data(), member.rawName.size());
    putLe(record, member.size, 8);
    append(record, member.content.data(), member.content.size());
    digest.add(std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
  }
  return digest.finish();
}

std::vector<unsigned char> makeMark(const SigningKey& key, std::string_view boardName, std::int64_t signedAt,
                                    const Digest& members, const Digest& directory, int version) {
  // Version 1 marks can still be read and checked, but not made.
  if (version < 2 || version > kLastVersion) throw std::invalid_argument("cannot make a mark of this version");
  // The cut name goes into both the signed message and the field, so the two agree.
  const std::string_view board = boardName.substr(0, kMaxBoardName);
  const Signature signature = key.sign(signedMessage(version, key.publicKey(), signedAt, board, members, directory));
  std::vector<unsigned char> field;
  append(field, kMagic.data(), kMagic.size());
  field.push_back(static_cast<unsigned char>(version));
  append(field, key.publicKey().data(), key.publicKey().size());
  const auto fingerprint = fingerprintBytes(key.publicKey());
  append(field, fingerprint.data(), fingerprint.size());
  putLe(field, static_cast<std::uint64_t>(signedAt), 8);
  field.push_back(static_cast<unsigned char>(board.size()));
  append(field, board.data(), board.size());
  // Only the members digest is stated in the field. The directory digest is signed but never
  // stored.
  append(field, members.data(), members.size());
  append(field, signature.data(), signature.size());
  return field;
}

MarkReport readMark(std::span<const unsigned char> field) {
  MarkReport report;
  if (field.size() < kFixedSize || std::string_view(reinterpret_cast<const char*>(field.data()), 4) != kMagic)
    return broken(report, "the mark is unreadable");
  if (field[4] < kFirstVersion || field[4] > kLastVersion)
    return broken(report, "the mark has a version this program does not know");
  report.version = field[4];
  // Version 1 fields state no members digest. From version 2, 32 bytes follow the board name.
  const std::size_t statedDigest = report.version >= 2 ? report.members.size() : 0;
  const unsigned char* p = field.data() + 5;
  std::copy(p, p + report.publicKey.size(), report.publicKey.begin());
  p += report.publicKey.size();
  report.fingerprint = fingerprintOf(report.publicKey);
  const auto expected = fingerprintBytes(report.publicKey);
  const bool fingerprintMatches = std::equal(expected.begin(), expected.end(), p);
  p += kFingerprintBytes;
  report.signedAt = static_cast<std::int64_t>(le(std::span(p, 8), 0, 8));
  p += 8;
  const std::size_t boardLength = *p++;
  // The length must be exact. A version 5 mark with a 3-byte board name is kFixedSize + 3 + 32
  // bytes, and any byte more or fewer makes it unreadable.
  if (boardLength > kMaxBoardName || field.size() != kFixedSize + boardLength + statedDigest)
    return broken(report, "the mark is unreadable");
  report.boardName.assign(reinterpret_cast<const char*>(p), boardLength);
  p += boardLength;
  if (statedDigest > 0) std::copy(p, p + statedDigest, report.members.begin());
  // The fingerprint is judged only after the rest has been parsed, so this broken report still
  // carries the key, the time and the board name.
  if (!fingerprintMatches) return broken(report, "the mark's fingerprint does not belong to its key");
  report.state = MarkState::Verified;  // readable; checkMark decides the rest
  return report;
}

MarkReport checkMark(std::span<const unsigned char> field, const Digest& members, const Digest& directory) {
  MarkReport report = readMark(field);
  if (report.state != MarkState::Verified) return report;
  // members and directory are the caller's, computed from the archive. A change in either makes
  // the signature fail.
  if (!signatureHolds(field, report, members, directory))
    return broken(report, "the members were changed after they were signed");
  return report;
}

int hashVersionOf(std::span<const unsigned char> field) {
  const MarkReport report = readMark(field);
  // An unreadable field or an unknown version leaves version 0, so the newest version's hash is
  // chosen.
  return report.version != 0 ? report.version : kNewMarkVersion;
}

bool markFitsDirectory(std::span<const unsigned char> field, const Digest& directory) {
  const MarkReport report = readMark(field);
  // Uses the members digest the mark states rather than one recomputed from contents, so the
  // members need not be read to test the directory.
  return report.state == MarkState::Verified && report.version >= 2 &&
         signatureHolds(field, report, report.members, directory);
}

}  // namespace qel::zip
