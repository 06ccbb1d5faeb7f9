// The libraries PKZIP and PKUNZIP work with, as their --version names them:
// the versions in use when the program runs, not those it was built against.
// The shared libcrypto is not linked: libzip loads it (for encrypted
// members), so it is named as the copy that loading libzip brought in. The
// mark's SHA-256 is OpenSSL's digest code linked in from the static library
// of the same OpenSSL the tools were built with.
#pragma once

#include <dlfcn.h>
#include <libdeflate.h>
#include <link.h>
#include <sodium.h>
#include <zip.h>
#include <zlib.h>

#include <string>

namespace qel::zip {

// ", OpenSSL <version>" for the libcrypto loaded in this process, if any.
inline std::string loadedOpenSsl() {
  std::string path;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        if (name.find("/libcrypto.so") == std::string::npos) return 0;
        *static_cast<std::string*>(found) = name;
        return 1;
      },
      &path);
  if (path.empty()) return "";
  void* library = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return "";
  using VersionText = const char* (*)(int);
  constexpr int kOpenSslVersion = 0;  // OPENSSL_VERSION
  const auto version = reinterpret_cast<VersionText>(::dlsym(library, "OpenSSL_version"));
  std::string text = version != nullptr ? std::string(", ") + version(kOpenSslVersion) : "";
  ::dlclose(library);
  return text;
}

inline std::string zipLibraries() {
  std::string text = std::string("libzip ") + zip_libzip_version();  // loads libzip, and its OpenSSL
  return text + loadedOpenSsl() + ", libsodium " + sodium_version_string() + ", libdeflate " LIBDEFLATE_VERSION_STRING
         ", zlib " + zlibVersion() + "\n";
}

}  // namespace qel::zip
