// SHA-256 for the mark's digests: on the CPU's SHA instructions where it has
// them (x86-64 with SHA-NI, about six times libsodium's portable code here),
// otherwise libsodium's. OpenSSL's does as well on those instructions but
// takes most of a millisecond to start and, linked in, a few tenths of one
// at every start of PKZIP, which a comment change in place cannot afford.
#pragma once

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel::zip {

class Sha256 {
 public:
  Sha256();
  void add(std::string_view bytes);
  std::array<unsigned char, 32> finish();

  // Whether this machine runs the SHA instructions (for tests to say which
  // implementation they checked).
  static bool onCpuInstructions();

 private:
  bool fast_;
  // The fast one's state: the eight words, the bytes of a block not yet
  // complete and the length so far.
  std::array<std::uint32_t, 8> state_{};
  std::array<unsigned char, 64> pending_{};
  std::size_t pendingLength_ = 0;
  std::uint64_t length_ = 0;
  crypto_hash_sha256_state portable_{};
};

}  // namespace qel::zip
