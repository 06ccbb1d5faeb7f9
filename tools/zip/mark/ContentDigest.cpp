// The two hashes a mark's digests are made with, and which version uses which.
#include "zip/mark/ContentDigest.h"

#include <sodium.h>

#include <stdexcept>
#include <string>

#include "zip/mark/Sha256.h"

namespace qel::zip {

// The interface each algorithm implements. ContentDigest owns one through hash_ and forwards add
// and finish to it.
class ContentDigest::Hash {
 public:
  virtual ~Hash() = default;
  virtual void add(std::string_view bytes) = 0;
  virtual Digest finish() = 0;
};

namespace {

class Blake2b final : public ContentDigest::Hash {
 public:
  // libsodium's generic hash (BLAKE2b), with no key and an output length of the 32 bytes of a
  // Digest.
  Blake2b() { crypto_generichash_init(&state_, nullptr, 0, Digest{}.size()); }
  void add(std::string_view bytes) override {
    crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  Digest finish() override {
    Digest digest{};
    crypto_generichash_final(&state_, digest.data(), digest.size());
    return digest;
  }

 private:
  crypto_generichash_state state_{};
};

class Sha256Hash final : public ContentDigest::Hash {
 public:
  // Forwards to the Sha256 member, which holds the running state between add and finish.
  void add(std::string_view bytes) override { sha_.add(bytes); }
  Digest finish() override { return sha_.finish(); }

 private:
  Sha256 sha_;
};

// Any other number, 0 or 6 included, throws. A new mark version needs a case here before a
// ContentDigest of it can be made.
std::unique_ptr<ContentDigest::Hash> hashFor(int markVersion) {
  switch (markVersion) {
    case 1:
    case 2:
      return std::make_unique<Blake2b>();
    case 3:
    case 4:
    case 5:
      return std::make_unique<Sha256Hash>();
    default:
      throw std::invalid_argument("no hash for mark version " + std::to_string(markVersion));
  }
}

}  // namespace

ContentDigest::ContentDigest(int markVersion) : hash_(hashFor(markVersion)) {}
ContentDigest::~ContentDigest() = default;
// A move hands hash_ over, and the moved-from object holds null, so it must not be fed or
// finished.
ContentDigest::ContentDigest(ContentDigest&&) noexcept = default;
ContentDigest& ContentDigest::operator=(ContentDigest&&) noexcept = default;

void ContentDigest::add(std::string_view bytes) { hash_->add(bytes); }

Digest ContentDigest::finish() { return hash_->finish(); }

}  // namespace qel::zip
