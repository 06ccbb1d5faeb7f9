// OpenSSL's SHA-256 (EVP, on the CPU's SHA instructions where it has them),
// from libcrypto loaded on first use rather than linked: linked, libcrypto's
// relocations cost PKZIP a few tenths of a millisecond at every start, which
// a comment change, hashing a few kilobytes, cannot afford. Loading it costs
// about a millisecond and its first digest most of another, which a stamp
// hashing megabytes at five times libsodium's speed earns back at once.
#pragma once

#include <array>
#include <memory>
#include <string_view>

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace qel::zip {

class LibcryptoSha256 {
 public:
  // The process's libcrypto (the one libzip loads too, so the two share it),
  // loaded and started on the first call from any thread and kept for the
  // process; null when it cannot be loaded, and the callers hash without it.
  static const LibcryptoSha256* onDemand();

  // libcrypto by its soname; null when it cannot be loaded or started.
  static std::unique_ptr<LibcryptoSha256> load(const char* soname);

  // Made by load() alone (the key is its).
  class Key {
    friend class LibcryptoSha256;
    Key() = default;
  };
  using Handle = std::unique_ptr<void, int (*)(void*)>;  // dlopen's, closed by dlclose
  struct Functions;  // the libcrypto functions used, looked up at load
  LibcryptoSha256(Key, Handle handle, std::unique_ptr<const Functions> functions);
  ~LibcryptoSha256();
  LibcryptoSha256(const LibcryptoSha256&) = delete;
  LibcryptoSha256& operator=(const LibcryptoSha256&) = delete;

  // One digest in progress: one per thread, as any EVP context.
  class Hash {
   public:
    // Throws std::runtime_error when OpenSSL cannot start one (no memory).
    explicit Hash(const LibcryptoSha256& library);

    void add(std::string_view bytes);
    std::array<unsigned char, 32> finish();

   private:
    const Functions* functions_;
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
  };

 private:
  Handle handle_;
  std::unique_ptr<const Functions> functions_;
};

}  // namespace qel::zip
