// SHA-256 for the mark's digests: OpenSSL's, on the CPU's SHA instructions
// where it has them (about five times libsodium's portable SHA-256 here).
//
// Only the digest's own code is linked in, from the static libcrypto: its
// SHA256_ functions, their assembly and the CPU probe that picks the
// instructions, some 30 KB and a handful of relocations. The shared
// libcrypto cost every start of PKZIP a few tenths of a millisecond of
// relocations when linked, about a millisecond when loaded on demand, and
// its EVP interface another millisecond fetching the algorithm from its
// provider at the first digest: more than a 5 MB stamp's whole hashing.
#pragma once

#include <openssl/sha.h>

#include <array>
#include <string_view>

namespace qel::zip {

class Sha256 {
 public:
  Sha256();

  void add(std::string_view bytes);
  std::array<unsigned char, 32> finish();

 private:
  SHA256_CTX context_{};
};

}  // namespace qel::zip
