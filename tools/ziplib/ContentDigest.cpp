// The two hashes a mark's digests are made with, and which version uses which.
#include "ziplib/ContentDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <optional>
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

// SHA-256 on the CPU's SHA instructions, through OpenSSL's EVP.
class OpenSslSha256 {
 public:
  OpenSslSha256() {
    // The host's OpenSSL configuration is not read: a mark's hash must not
    // depend on the host's crypto policy, and parsing it was 40 % of the
    // first digest's start-up. Nor is OpenSSL torn down at exit: its tables
    // die with the process. Asking again once started costs nothing.
    if (OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
      throw std::runtime_error("cannot start OpenSSL");
    context_.reset(EVP_MD_CTX_new());
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
      throw std::runtime_error("cannot start SHA-256");
  }
  void add(std::string_view bytes) {
    // Cannot fail for a context that started; checked all the same.
    if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) throw std::runtime_error("SHA-256 failed");
  }
  Digest finish() {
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

// Starting OpenSSL's SHA-256 costs most of a millisecond, once per process:
// more than a comment change's whole hashing (a directory, the members'
// record, a board's advertisement). Those are hashed by libsodium's SHA-256,
// which needs no start-up but runs at a sixth of OpenSSL's speed here;
// OpenSSL's takes over once more than kSmall bytes come, the ones held so
// far first. Members' data goes to OpenSSL from the start: a stamp hashes
// every member, and an archive of many small ones would otherwise be hashed
// at libsodium's speed. The digest is the same either way.
class Sha256 final : public ContentDigest::Hash {
 public:
  explicit Sha256(ContentDigest::Input input) {
    if (input == ContentDigest::Input::MemberData) fast_.emplace();
  }
  void add(std::string_view bytes) override {
    if (!fast_ && held_.size() + bytes.size() <= kSmall) {
      held_.append(bytes);
      return;
    }
    if (!fast_) {
      fast_.emplace();
      fast_->add(held_);
      held_.clear();
    }
    fast_->add(bytes);
  }
  Digest finish() override {
    if (fast_) return fast_->finish();
    Digest digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(held_.data()), held_.size());
    return digest;
  }

 private:
  static constexpr std::size_t kSmall = 64 << 10;
  std::string held_;
  std::optional<OpenSslSha256> fast_;
};

std::unique_ptr<ContentDigest::Hash> hashFor(int markVersion, ContentDigest::Input input) {
  switch (markVersion) {
    case 1:
    case 2:
      return std::make_unique<Blake2b>();
    case 3:
    case 4:
    case 5:
      return std::make_unique<Sha256>(input);
    default:
      throw std::invalid_argument("no hash for mark version " + std::to_string(markVersion));
  }
}

}  // namespace

ContentDigest::ContentDigest(int markVersion, Input input) : hash_(hashFor(markVersion, input)) {}
ContentDigest::~ContentDigest() = default;
ContentDigest::ContentDigest(ContentDigest&&) noexcept = default;
ContentDigest& ContentDigest::operator=(ContentDigest&&) noexcept = default;

void ContentDigest::add(std::string_view bytes) { hash_->add(bytes); }

Digest ContentDigest::finish() { return hash_->finish(); }

}  // namespace qel::zip
