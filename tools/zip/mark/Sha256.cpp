// OpenSSL's own SHA256_ functions, not EVP's: OpenSSL 3 marks them
// deprecated in favour of EVP, but they run the same code, with no library
// context, provider or configuration file behind them, so a mark's digest
// depends on nothing of the host's crypto policy either.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "zip/mark/Sha256.h"

#include <stdexcept>

namespace qel::zip {

// None of the three can fail on a context in memory; checked all the same.
Sha256::Sha256() {
  if (::SHA256_Init(&context_) != 1) throw std::runtime_error("cannot start OpenSSL's SHA-256");
}

void Sha256::add(std::string_view bytes) {
  if (::SHA256_Update(&context_, bytes.data(), bytes.size()) != 1) throw std::runtime_error("OpenSSL's SHA-256 failed");
}

std::array<unsigned char, 32> Sha256::finish() {
  std::array<unsigned char, 32> digest{};
  if (::SHA256_Final(digest.data(), &context_) != 1) throw std::runtime_error("OpenSSL's SHA-256 failed");
  return digest;
}

}  // namespace qel::zip
