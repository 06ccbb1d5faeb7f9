// libcrypto's SHA-256 through dlopen: the handful of EVP functions, looked up
// once at load, called through a table of pointers. Nothing is defined under
// libcrypto's own names, so libzip's calls into its copy are left alone.
#include "zip/mark/LibcryptoSha256.h"

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace qel::zip {

struct LibcryptoSha256::Functions {
  decltype(::OPENSSL_init_crypto)* initCrypto;
  decltype(::EVP_MD_CTX_new)* newContext;
  decltype(::EVP_MD_CTX_free)* freeContext;
  decltype(::EVP_sha256)* sha256;
  decltype(::EVP_DigestInit_ex)* init;
  decltype(::EVP_DigestUpdate)* update;
  decltype(::EVP_DigestFinal_ex)* final;
};

namespace {

template <class Function>
bool lookUp(void* handle, const char* name, Function*& function) {
  function = reinterpret_cast<Function*>(::dlsym(handle, name));
  return function != nullptr;
}

}  // namespace

std::unique_ptr<LibcryptoSha256> LibcryptoSha256::load(const char* soname) {
  Handle handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL), &::dlclose);
  if (!handle) return nullptr;
  auto functions = std::make_unique<Functions>();
  if (!lookUp(handle.get(), "OPENSSL_init_crypto", functions->initCrypto) ||
      !lookUp(handle.get(), "EVP_MD_CTX_new", functions->newContext) ||
      !lookUp(handle.get(), "EVP_MD_CTX_free", functions->freeContext) ||
      !lookUp(handle.get(), "EVP_sha256", functions->sha256) ||
      !lookUp(handle.get(), "EVP_DigestInit_ex", functions->init) ||
      !lookUp(handle.get(), "EVP_DigestUpdate", functions->update) ||
      !lookUp(handle.get(), "EVP_DigestFinal_ex", functions->final))
    return nullptr;
  // The host's OpenSSL configuration is not read: a mark's hash must not
  // depend on the host's crypto policy, and parsing it was 40 % of the first
  // digest's start. Nor is OpenSSL torn down at exit: its tables die with the
  // process. Starting it again (libzip does) costs nothing.
  if (functions->initCrypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) return nullptr;
  return std::make_unique<LibcryptoSha256>(Key{}, std::move(handle), std::move(functions));
}

const LibcryptoSha256* LibcryptoSha256::onDemand() {
  static const std::unique_ptr<LibcryptoSha256> library = load(QEL_LIBCRYPTO_SONAME);
  return library.get();
}

LibcryptoSha256::LibcryptoSha256(Key, Handle handle, std::unique_ptr<const Functions> functions)
    : handle_(std::move(handle)), functions_(std::move(functions)) {}

LibcryptoSha256::~LibcryptoSha256() = default;

LibcryptoSha256::Hash::Hash(const LibcryptoSha256& library)
    : functions_(library.functions_.get()), context_(functions_->newContext(), functions_->freeContext) {
  if (!context_ || functions_->init(context_.get(), functions_->sha256(), nullptr) != 1)
    throw std::runtime_error("cannot start OpenSSL's SHA-256");
}

void LibcryptoSha256::Hash::add(std::string_view bytes) {
  // Cannot fail for a context that started; checked all the same.
  if (functions_->update(context_.get(), bytes.data(), bytes.size()) != 1) throw std::runtime_error("OpenSSL's SHA-256 failed");
}

std::array<unsigned char, 32> LibcryptoSha256::Hash::finish() {
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  if (functions_->final(context_.get(), digest.data(), &length) != 1 || length != digest.size())
    throw std::runtime_error("OpenSSL's SHA-256 failed");
  return digest;
}

}  // namespace qel::zip
