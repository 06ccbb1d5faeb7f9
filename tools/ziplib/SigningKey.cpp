// Key file and board name settings, the fingerprint, and the key pair's life.
#include "ziplib/SigningKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

#include "toolkit/screen/Cp437.h"
#include "toolkit/dos/Drives.h"
#include "ziplib/ToolError.h"
#include "toolkit/host/ProgramHome.h"
#include "toolkit/host/UniqueFd.h"
#include "toolkit/host/WriteAll.h"

namespace qel::zip {
namespace {

constexpr std::string_view kKeyHeader = "QEL signing key 1\n";
constexpr std::size_t kSeedHex = crypto_sign_SEEDBYTES * 2;
constexpr std::size_t kKeyFileSize = kKeyHeader.size() + kSeedHex + 1;

// Memory for secrets: locked, guarded, wiped and freed by libsodium.
struct Secret {
  explicit Secret(std::size_t size) : data(static_cast<unsigned char*>(sodium_malloc(size))), size(size) {
    if (data == nullptr) throw ToolError("out of memory for the signing key");
  }
  ~Secret() { sodium_free(data); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  unsigned char* data;
  std::size_t size;
};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// QEL_HOME as qel reads it: a host path, or a DOS path through the drive map;
// without it the per-user program directory that qel uses too.
std::filesystem::path programDirectory() {
  const std::string home = environment("QEL_HOME");
  if (!home.empty() && home.front() == '/') return home;
  if (!home.empty()) {
    int drive = -1;
    std::filesystem::path host;
    if (dos::Drives::fromEnvironment().resolveDirectory(home, drive, host) == 0) return host;
    return home;  // the key file's own error names it
  }
  const auto user = host::userProgramDirectory(environment);
  if (!user) throw ToolError("no program directory: set QEL_HOME, XDG_CONFIG_HOME or HOME");
  return *user;
}

// A board shared by several accounts (the sysop's, the BBS daemon's) keeps
// its program directory in a group of its own, closed to everyone else; the
// key may then be read by that group. These are the only set-ups accepted:
// a key only its owner can read, or one that only the directory's group may
// read besides, in a directory closed to others.
bool closedToOthers(const struct stat& status) { return (status.st_mode & S_IRWXO) == 0; }

bool boardGroupDirectory(const struct stat& directory) {
  return closedToOthers(directory) && (directory.st_mode & (S_IRGRP | S_IXGRP)) == (S_IRGRP | S_IXGRP);
}

bool acceptedKeyMode(const struct stat& key, const std::filesystem::path& directory) {
  const mode_t loose = key.st_mode & 077;
  if (loose == 0) return true;
  struct stat home {};
  return loose == S_IRGRP && ::stat(directory.c_str(), &home) == 0 && closedToOthers(home) && home.st_gid == key.st_gid;
}

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The key's directory, for the group rule: "." for a bare file name.
std::filesystem::path directoryOf(const std::filesystem::path& keyFile) {
  return keyFile.has_parent_path() ? keyFile.parent_path() : std::filesystem::path(".");
}

std::string cleanBoardName(std::string name) {
  std::string clean;
  for (char c : name) {
    if (c == '\r' || c == '\n') break;
    if (static_cast<unsigned char>(c) >= 32) clean.push_back(c);
  }
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  if (clean.size() > kMaxBoardName) clean.resize(kMaxBoardName);
  return clean;
}

}  // namespace

KeySettings KeySettings::fromEnvironment() {
  KeySettings settings;
  const std::filesystem::path home = programDirectory();
  const std::string keyFile = environment("QEL_SIGNING_KEY");
  settings.keyFile = keyFile.empty() ? home / "QELMARK.KEY" : std::filesystem::path(keyFile);
  settings.boardFile = home / "QELBOARD.TXT";
  if (const char* board = std::getenv("QEL_BOARD_NAME"); board != nullptr) {
    settings.boardName = cleanBoardName(cp437::fromUtf8(board));
  } else {
    std::ifstream file(settings.boardFile, std::ios::binary);
    std::string line;
    if (file && std::getline(file, line)) settings.boardName = cleanBoardName(line);
  }
  return settings;
}

void KeySettings::warnWithoutBoardName(std::ostream& notice) const {
  if (!boardName.empty()) return;
  notice << "PKZIP: no board name is set, so marks name no board: set QEL_BOARD_NAME, or write the name on the "
            "first line of "
         << boardFile.string() << '\n';
}

std::string fingerprintOf(const PublicKey& key) {
  unsigned char hash[16];
  crypto_generichash(hash, sizeof hash, key.data(), key.size(), nullptr, 0);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < sizeof hash; ++i) {
    if (i > 0 && i % 2 == 0) text.push_back(' ');
    text.push_back(kHex[hash[i] >> 4]);
    text.push_back(kHex[hash[i] & 15]);
  }
  return text;
}

SigningKey::SigningKey() : secret_(static_cast<unsigned char*>(sodium_malloc(crypto_sign_SECRETKEYBYTES))) {
  if (!secret_) throw ToolError("out of memory for the signing key");
}

SigningKey SigningKey::loadOrCreate(const std::filesystem::path& keyFile, std::ostream& notice) {
  const std::string where = keyFile.string();
  SigningKey key;
  Secret seed(crypto_sign_SEEDBYTES);

  // Non-blocking: a FIFO is refused below as "not a file" instead of waiting.
  UniqueFd fd(::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd && errno != ENOENT) throw ToolError("signing key " + where + ": cannot open: " + systemText(errno));
  if (!fd) {
    if (const std::error_code error = host::makePrivateDirectory(keyFile.parent_path()))
      throw ToolError("cannot create the signing key's directory " + keyFile.parent_path().string() + ": " +
                      error.message());
    // First use: a new key pair, written to a private temporary file and
    // linked into place, so that a half-written key never appears.
    randombytes_buf(seed.data, seed.size);
    Secret text(kKeyFileSize + 1);
    std::copy(kKeyHeader.begin(), kKeyHeader.end(), reinterpret_cast<char*>(text.data));
    sodium_bin2hex(reinterpret_cast<char*>(text.data) + kKeyHeader.size(), kSeedHex + 1, seed.data, seed.size);
    text.data[kKeyFileSize - 1] = '\n';

    std::string pattern = where + ".XXXXXX";
    std::vector<char> tempName(pattern.begin(), pattern.end());
    tempName.push_back('\0');
    UniqueFd temp(::mkostemp(tempName.data(), O_CLOEXEC));
    if (!temp) throw ToolError("cannot create the signing key " + where + ": " + systemText(errno));
    // In a board's group directory the key is made readable by that group
    // (the other accounts of the board sign with it too); else it is private.
    struct stat home {};
    const bool shared = ::stat(directoryOf(keyFile).c_str(), &home) == 0 && boardGroupDirectory(home) &&
                        ::fchown(temp.get(), static_cast<uid_t>(-1), home.st_gid) == 0;
    const mode_t mode = shared ? 0640 : 0600;
    const bool written = ::fchmod(temp.get(), mode) == 0 &&
                         host::writeAll(temp.get(), std::string_view(reinterpret_cast<const char*>(text.data), kKeyFileSize)) &&
                         ::fsync(temp.get()) == 0;
    const int error = errno;
    const bool linked = written && ::link(tempName.data(), keyFile.c_str()) == 0;
    const int linkError = errno;
    ::unlink(tempName.data());
    if (!written) throw ToolError("cannot create the signing key " + where + ": " + systemText(error));
    if (!linked && linkError != EEXIST)
      throw ToolError("cannot create the signing key " + where + ": " + systemText(linkError));
    if (linked) {
      crypto_sign_seed_keypair(key.publicKey_.data(), key.secret_.get(), seed.data);
      notice << "PKZIP: created a new signing key in " << where << " (mode " << octal(mode)
             << (shared ? ", readable by the program directory's group only" : "")
             << ", keep it secret); fingerprint " << fingerprintOf(key.publicKey_) << '\n';
      return key;
    }
    fd.reset(::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));  // another run made it first
    if (!fd) throw ToolError("signing key " + where + ": cannot open: " + systemText(errno));
  }

  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
    throw ToolError("signing key " + where + ": not a file");
  if (!acceptedKeyMode(status, directoryOf(keyFile)))
    throw ToolError("signing key " + where + " is open to other users (mode " + octal(status.st_mode) +
                    "); make it private with chmod 600, or, to share it among the board's accounts, give it mode "
                    "0640 and the group of its directory " + directoryOf(keyFile).string() +
                    ", and close that directory to others (chmod o-rwx)");
  Secret text(kKeyFileSize + 1);
  std::size_t got = 0;
  while (got < text.size) {
    const ssize_t n = ::read(fd.get(), text.data + got, text.size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  const auto* chars = reinterpret_cast<const char*>(text.data);
  std::size_t seedLength = 0;
  const bool valid = got == kKeyFileSize && std::string_view(chars, kKeyHeader.size()) == kKeyHeader &&
                     sodium_hex2bin(seed.data, seed.size, chars + kKeyHeader.size(), kSeedHex, nullptr, &seedLength,
                                    nullptr) == 0 &&
                     seedLength == seed.size && chars[kKeyFileSize - 1] == '\n';
  if (!valid) throw ToolError("signing key " + where + " is not a QEL signing key file");
  crypto_sign_seed_keypair(key.publicKey_.data(), key.secret_.get(), seed.data);
  return key;
}

Signature SigningKey::sign(std::span<const unsigned char> message) const {
  Signature signature{};
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret_.get());
  return signature;
}

}  // namespace qel::zip
