// Puts a mark of any version (1 to 5) on an unsigned archive, with the key
// and board name PKZIP would use (QEL_SIGNING_KEY, QEL_BOARD_NAME): versions
// 1 to 4 the way PKZIP made them before newer versions replaced them, and
// version 5 straight from its definition in docs/MARK.md, apart from PKZIP's
// code. PKZIP itself only makes the newest version; the verifier page must
// check them all. QEL_SIGNED_AT, when set, is the signing time. A version 5
// mark already on the archive is signed again in its place.
//   qel_old_mark VERSION ARCHIVE
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/host/UniqueFd.h"
#include "zip/format/EndRecord.h"
#include "zip/stamp/Stamp.h"

namespace {

using namespace qel;

void add(std::vector<unsigned char>& to, const void* data, std::size_t size) {
  to.insert(to.end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
}

// Version 1 covers the members only and carries no digest of its own;
// makeMark no longer makes it.
std::vector<unsigned char> versionOneMark(const zip::SigningKey& key, const std::string& board, std::int64_t signedAt,
                                          const zip::Digest& members) {
  std::vector<unsigned char> time;
  for (int i = 0; i < 8; ++i) time.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(signedAt) >> (8 * i)));
  std::vector<unsigned char> message;
  add(message, "QEL authenticity mark\0", 22);
  message.push_back(1);
  add(message, key.publicKey().data(), key.publicKey().size());
  add(message, time.data(), time.size());
  message.push_back(static_cast<unsigned char>(board.size()));
  add(message, board.data(), board.size());
  add(message, members.data(), members.size());
  const zip::Signature signature = key.sign(message);
  unsigned char fingerprint[16];
  crypto_generichash(fingerprint, sizeof fingerprint, key.publicKey().data(), key.publicKey().size(), nullptr, 0);
  std::vector<unsigned char> field;
  add(field, "QELM", 4);
  field.push_back(1);
  add(field, key.publicKey().data(), key.publicKey().size());
  add(field, fingerprint, sizeof fingerprint);
  add(field, time.data(), time.size());
  field.push_back(static_cast<unsigned char>(board.size()));
  add(field, board.data(), board.size());
  add(field, signature.data(), signature.size());
  return field;
}

std::vector<unsigned char> littleEndian(std::uint64_t value, int bytes) {
  std::vector<unsigned char> out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  return out;
}

std::array<unsigned char, 32> sha256(const std::vector<unsigned char>& bytes) {
  std::array<unsigned char, 32> digest{};
  crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
  return digest;
}

// Version 5: the front digest over [0, D) in 1 MiB chunks, the tail digest
// over [D, E + 20) with the mark's data blanked, signed; written over the
// placeholder the archive already carries.
bool signVersionFive(const std::string& path, const zip::SigningKey& key, const std::string& board, std::int64_t signedAt) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd) return false;
  const zip::CentralDirectory directory = zip::directoryOf(fd.get(), path);
  const std::optional<zip::MarkPlace> place = zip::markPlace(directory);
  const zip::EndRecord end = zip::findEndRecord(fd.get(), file.size(), path);
  if (!place) return false;
  std::vector<unsigned char> front;
  add(front, "QEL front\0", 10);
  const std::vector<unsigned char> length = littleEndian(directory.offset, 8);
  add(front, length.data(), length.size());
  for (std::uint64_t at = 0; at < directory.offset; at += 1 << 20) {
    const std::uint64_t to = std::min<std::uint64_t>(at + (1 << 20), directory.offset);
    const auto chunk = sha256(std::vector<unsigned char>(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(to)));
    add(front, chunk.data(), chunk.size());
  }
  const auto frontDigest = sha256(front);
  std::vector<unsigned char> tail;
  add(tail, "QEL tail\0", 9);
  const std::size_t tailAt = tail.size();
  tail.insert(tail.end(), file.begin() + static_cast<std::ptrdiff_t>(directory.offset),
              file.begin() + static_cast<std::ptrdiff_t>(end.offset + 20));
  std::fill_n(tail.begin() + static_cast<std::ptrdiff_t>(tailAt + place->offset - directory.offset), place->length, 0);
  const auto tailDigest = sha256(tail);
  const std::vector<unsigned char> time = littleEndian(static_cast<std::uint64_t>(signedAt), 8);
  std::vector<unsigned char> message;
  add(message, "QEL authenticity mark\0", 22);
  message.push_back(5);
  add(message, key.publicKey().data(), key.publicKey().size());
  add(message, time.data(), time.size());
  message.push_back(static_cast<unsigned char>(board.size()));
  add(message, board.data(), board.size());
  add(message, frontDigest.data(), frontDigest.size());
  add(message, tailDigest.data(), tailDigest.size());
  const zip::Signature signature = key.sign(message);
  std::vector<unsigned char> field;
  add(field, "QELM", 4);
  field.push_back(5);
  add(field, key.publicKey().data(), key.publicKey().size());
  unsigned char fingerprint[16];
  crypto_generichash(fingerprint, sizeof fingerprint, key.publicKey().data(), key.publicKey().size(), nullptr, 0);
  add(field, fingerprint, sizeof fingerprint);
  add(field, time.data(), time.size());
  field.push_back(static_cast<unsigned char>(board.size()));
  add(field, board.data(), board.size());
  add(field, frontDigest.data(), frontDigest.size());
  add(field, signature.data(), signature.size());
  if (field.size() != place->length) return false;
  return ::pwrite(fd.get(), field.data(), field.size(), static_cast<off_t>(place->offset)) == static_cast<ssize_t>(field.size());
}

bool putField(const std::string& path, const std::vector<unsigned char>& field) {
  zip_t* archive = zip_open(path.c_str(), 0, nullptr);
  if (archive == nullptr) return false;
  const bool put = zip_file_extra_field_set(archive, 0, zip::kMarkHeaderId, ZIP_EXTRA_FIELD_NEW, field.data(),
                                            static_cast<zip_uint16_t>(field.size()), ZIP_FL_CENTRAL) == 0;
  return zip_close(archive) == 0 && put;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || sodium_init() < 0) {
    std::cerr << "usage: qel_old_mark VERSION ARCHIVE\n";
    return 2;
  }
  const int version = std::stoi(argv[1]);
  const std::string path = argv[2];
  const zip::KeySettings settings = zip::KeySettings::fromEnvironment();
  const zip::SigningKey key = zip::SigningKey::loadOrCreate(settings.keyFile, std::cerr);
  const char* fixedTime = std::getenv("QEL_SIGNED_AT");
  const std::int64_t signedAt = fixedTime != nullptr ? std::stoll(fixedTime) : std::time(nullptr);
  if (version == 5) {
    // A placeholder of the same length (that of versions 2 on), then the
    // mark; an archive that carries a mark already is signed again in its
    // place (the docs' example: PKZIP's output signed at a fixed time).
    bool marked = false;
    {
      const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      marked = fd && zip::markPlace(zip::directoryOf(fd.get(), path)).has_value();
    }
    if (!marked && !putField(path, zip::makeMark(key, settings.boardName, signedAt, zip::Digest{}, zip::Digest{}, 4))) return 1;
    return signVersionFive(path, key, settings.boardName, signedAt) ? 0 : 1;
  }
  zip::Digest members{};
  {
    const zip::Archive archive = zip::Archive::open(path, false);
    std::vector<zip::MemberFacts> facts;
    for (const zip::Member& member : archive.members()) facts.push_back(zip::factsOf(archive, member, version));
    members = zip::membersDigest(facts, version);
  }
  if (version == 1) return putField(path, versionOneMark(key, settings.boardName, signedAt, members)) ? 0 : 1;
  // The placeholder first, then the mark signed over the directory as written.
  if (!putField(path, zip::makeMark(key, settings.boardName, signedAt, members, zip::Digest{}, version))) return 1;
  const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd) return 1;
  const zip::CentralDirectory directory = zip::directoryOf(fd.get(), path);
  const std::vector<unsigned char> field =
      zip::makeMark(key, settings.boardName, signedAt, members, zip::directoryDigest(directory, version), version);
  const std::optional<zip::MarkPlace> place = zip::markPlace(directory);
  if (!place || place->length != field.size()) return 1;
  return ::pwrite(fd.get(), field.data(), field.size(), static_cast<off_t>(place->offset)) == static_cast<ssize_t>(field.size())
             ? 0
             : 1;
}
