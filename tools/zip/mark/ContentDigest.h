// The hash behind every digest a mark covers (each member's contents, the
// members' record and the directory). The mark's version decides it:
// versions 1 and 2 use BLAKE2b-256, versions 3 on SHA-256, which OpenSSL
// runs on the CPU's SHA instructions (Sha256.h) at more than twice BLAKE2b's
// speed here, and hashing the contents is most of a stamp's work.
#pragma once

#include <array>
#include <memory>
#include <string_view>

namespace qel::zip {

using Digest = std::array<unsigned char, 32>;

// Fed piece by piece; finish once.
class ContentDigest {
 public:
  // Throws std::invalid_argument for a version without a hash.
  explicit ContentDigest(int markVersion);
  ~ContentDigest();
  ContentDigest(ContentDigest&&) noexcept;
  ContentDigest& operator=(ContentDigest&&) noexcept;

  void add(std::string_view bytes);
  Digest finish();

  class Hash;  // one per algorithm, chosen in one place

 private:
  std::unique_ptr<Hash> hash_;
};

}  // namespace qel::zip
