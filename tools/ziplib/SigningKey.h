// The board's signing key and name: where they live, loading them, creating
// a key pair on first use. The secret key stays in locked memory and leaves
// it only into the key file.
#pragma once

#include <sodium.h>

#include <array>
#include <filesystem>
#include <memory>
#include <ostream>
#include <span>
#include <string>

namespace qel::zip {

using PublicKey = std::array<unsigned char, crypto_sign_PUBLICKEYBYTES>;
using Signature = std::array<unsigned char, crypto_sign_BYTES>;

// Where the key file and the board name come from:
//   QEL_SIGNING_KEY  the key file's path;
//   QEL_BOARD_NAME   the board name;
//   otherwise QEL's program directory (QEL_HOME, else $XDG_CONFIG_HOME/qel or
//   ~/.config/qel, as for qel) holds QELMARK.KEY and QELBOARD.TXT (first
//   line: the name).
struct KeySettings {
  std::filesystem::path keyFile;
  std::string boardName;  // CP437, at most kMaxBoardName characters
  std::filesystem::path boardFile;  // where the name is looked up without QEL_BOARD_NAME

  // Says once, on notice, that marks will carry no board name and how to set
  // one; says nothing when a name is set.
  void warnWithoutBoardName(std::ostream& notice) const;

  static KeySettings fromEnvironment();
};

inline constexpr std::size_t kMaxBoardName = 40;

// The public fingerprint: the first 16 bytes of the key's BLAKE2b hash, as
// eight groups of four hex digits.
std::string fingerprintOf(const PublicKey& key);

class SigningKey {
 public:
  // Loads the key file, or creates a new key pair there when there is none
  // and says so on notice. Throws ToolError when the file is unusable, and
  // when others than its owner may read it, unless only its directory's
  // group may, in a directory closed to others (a board's accounts sharing
  // one key). A new key is private (0600), or 0640 in the directory's group
  // when that directory is such a board directory.
  static SigningKey loadOrCreate(const std::filesystem::path& keyFile, std::ostream& notice);

  const PublicKey& publicKey() const { return publicKey_; }
  Signature sign(std::span<const unsigned char> message) const;

 private:
  struct SecureFree {
    void operator()(unsigned char* secret) const { sodium_free(secret); }
  };
  SigningKey();

  std::unique_ptr<unsigned char, SecureFree> secret_;  // crypto_sign_SECRETKEYBYTES
  PublicKey publicKey_{};
};

}  // namespace qel::zip
