// SHA-256 on libsodium or OpenSSL, the small held back until the choice is made.
#include "zip/mark/Sha256.h"

namespace qel::zip {

Sha256::Sha256(Amount amount, Libcrypto libcrypto) : libcrypto_(libcrypto) {
  if (amount == Amount::Bulk) startBulk();
}

void Sha256::startBulk() {
  bulk_ = true;
  if (const LibcryptoSha256* library = libcrypto_()) {
    openSsl_.emplace(*library);
    return;
  }
  crypto_hash_sha256_init(&sodium_);
}

void Sha256::add(std::string_view bytes) {
  if (!bulk_) {
    if (held_.size() + bytes.size() <= kSmallest) {
      held_.append(bytes);
      return;
    }
    startBulk();
    add(held_);
    held_ = std::string();  // its memory too
  }
  if (openSsl_) {
    openSsl_->add(bytes);
  } else {
    crypto_hash_sha256_update(&sodium_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
}

std::array<unsigned char, 32> Sha256::finish() {
  std::array<unsigned char, 32> digest{};
  if (openSsl_) return openSsl_->finish();
  if (bulk_) {
    crypto_hash_sha256_final(&sodium_, digest.data());
  } else {
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(held_.data()), held_.size());
  }
  return digest;
}

}  // namespace qel::zip
