// SHA-256 for the mark's digests, from the libraries: libsodium's for small
// inputs (it needs no start), OpenSSL's for bulk (five times the speed on
// the CPU's SHA instructions here, from libcrypto loaded on first use, see
// LibcryptoSha256.h). Where libcrypto cannot be loaded, libsodium hashes
// everything: the same digest, slower.
//
// Which one hashes is the caller's word first and the size second. The
// callers that hash the archive's contents (a front chunk, a member's data)
// say Bulk: many small members add up to bulk that no single digest shows.
// Any other digest (the directory, the members' record, a file being added)
// starts Small, with its bytes held, and moves to OpenSSL (the held bytes
// first) once more than kSmallest come, a size past which OpenSSL's speed
// pays for loading and starting it (about 1.5 ms here). A comment change
// hashes a few kilobytes and never loads libcrypto.
#pragma once

#include <sodium.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zip/mark/LibcryptoSha256.h"

namespace qel::zip {

class Sha256 {
 public:
  enum class Amount { Small, Bulk };
  static constexpr std::size_t kSmallest = 512 << 10;

  // Where OpenSSL's SHA-256 comes from: LibcryptoSha256::onDemand but in
  // tests, null when libcrypto cannot be had. Called at the first bulk bytes.
  using Libcrypto = const LibcryptoSha256* (*)();

  explicit Sha256(Amount amount = Amount::Small, Libcrypto libcrypto = &LibcryptoSha256::onDemand);

  void add(std::string_view bytes);
  std::array<unsigned char, 32> finish();

  // Whether OpenSSL hashes this digest (so far), for tests to tell the paths apart.
  bool onOpenSsl() const { return openSsl_.has_value(); }

 private:
  void startBulk();

  Libcrypto libcrypto_;
  bool bulk_ = false;          // held_ no longer used: one of the two below hashes
  std::string held_;           // a small digest's bytes so far
  std::optional<LibcryptoSha256::Hash> openSsl_;
  crypto_hash_sha256_state sodium_{};  // bulk without libcrypto
};

}  // namespace qel::zip
