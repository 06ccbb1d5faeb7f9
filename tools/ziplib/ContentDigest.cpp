// The two hashes a mark's digests are made with, and which version uses which.
#include "ziplib/ContentDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <stdexcept>
#include <string>

namespace qel::zip {

class ContentDigest::Hash {
 public:
  virtual ~Hash() = default;
  virtual void add(std::string_view bytes) = 0;
  virtual Digest finish() = 0;
};

namespace {

class Blake2b final : public ContentDigest::Hash {
 public:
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

class Sha256 final : public ContentDigest::Hash {
 public:
  Sha256() {
    // The host's OpenSSL configuration is not read: a mark's hash must not
    // depend on the host's crypto policy, and parsing it was 40 % of the
    // first digest's start-up, which every stamp and comment change pays.
    // Asking again once started costs nothing.
    if (OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) != 1) throw std::runtime_error("cannot start OpenSSL");
    context_.reset(EVP_MD_CTX_new());
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
      throw std::runtime_error("cannot start SHA-256");
  }
  void add(std::string_view bytes) override {
    // Cannot fail for a context that started; checked all the same.
    if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) throw std::runtime_error("SHA-256 failed");
  }
  Digest finish() override {
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1 || length != digest.size())
      throw std::runtime_error("SHA-256 failed");
    return digest;
  }

 private:
  struct FreeContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, FreeContext> context_;
};

std::unique_ptr<ContentDigest::Hash> hashFor(int markVersion) {
  switch (markVersion) {
    case 1:
    case 2:
      return std::make_unique<Blake2b>();
    case 3:
    case 4:
      return std::make_unique<Sha256>();
    default:
      throw std::invalid_argument("no hash for mark version " + std::to_string(markVersion));
  }
}

}  // namespace

ContentDigest::ContentDigest(int markVersion) : hash_(hashFor(markVersion)) {}
ContentDigest::~ContentDigest() = default;
ContentDigest::ContentDigest(ContentDigest&&) noexcept = default;
ContentDigest& ContentDigest::operator=(ContentDigest&&) noexcept = default;

void ContentDigest::add(std::string_view bytes) { hash_->add(bytes); }

Digest ContentDigest::finish() { return hash_->finish(); }

}  // namespace qel::zip
