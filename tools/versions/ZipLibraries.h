// The libraries PKZIP and PKUNZIP work with, as their --version names them:
// the versions in use when the program runs, not those it was built against.
#pragma once

#include <libdeflate.h>
#include <openssl/crypto.h>
#include <sodium.h>
#include <zip.h>
#include <zlib.h>

#include <string>

namespace qel::zip {

inline std::string zipLibraries() {
  return std::string("libzip ") + zip_libzip_version() + ", " + OpenSSL_version(OPENSSL_VERSION) + ", libsodium " +
         sodium_version_string() + ", libdeflate " LIBDEFLATE_VERSION_STRING ", zlib " + zlibVersion() + "\n";
}

}  // namespace qel::zip
