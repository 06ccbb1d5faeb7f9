// Puts a mark of an older version (1 to 4) on an unsigned archive, the way
// PKZIP made such marks before newer versions replaced them, with the key and
// board name PKZIP would use (QEL_SIGNING_KEY, QEL_BOARD_NAME). PKZIP itself
// only makes the newest version; the verifier page must still check these.
//   qel_old_mark VERSION ARCHIVE
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <zip.h>

#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/host/UniqueFd.h"
#include "ziplib/Stamp.h"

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
  const std::int64_t signedAt = std::time(nullptr);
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
