// Writing the board into the page's one placeholder line.
#include "pkzip/BoardPage.h"

#include <cstdio>
#include <stdexcept>

#include "toolkit/dos/Cp437.h"

namespace qel::zip {
namespace {

constexpr unsigned char kPage[] = {
#include "VerifierPage.inc"
};
constexpr std::string_view kPlaceholder = "const QEL_BOARD = null;";

// A JavaScript string literal holding nothing but ASCII: no name can end the
// string, the script or the page.
std::string scriptString(std::u32string_view text) {
  std::string literal = "\"";
  for (const char32_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&') {
      literal.push_back(static_cast<char>(c));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));  // CP437 maps into the BMP only
      literal += escape;
    }
  }
  return literal + "\"";
}

std::u32string unicodeOf(std::string_view cp437Text) {
  std::u32string text;
  for (const char c : cp437Text) text.push_back(cp437::toUnicode(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string boardPage(const PublicKey& key, std::string_view boardName) {
  std::string page(reinterpret_cast<const char*>(kPage), sizeof kPage);
  const std::size_t at = page.find(kPlaceholder);
  if (at == std::string::npos) throw std::logic_error("the verifier page has no place for the board");
  std::string keyHex;
  static constexpr char kHex[] = "0123456789abcdef";
  for (const unsigned char byte : key) {
    keyHex.push_back(kHex[byte >> 4]);
    keyHex.push_back(kHex[byte & 15]);
  }
  const std::string board = "const QEL_BOARD = {name: " + scriptString(unicodeOf(boardName)) + ", key: \"" + keyHex +
                            "\", fingerprint: \"" + fingerprintOf(key) + "\"};";
  return page.replace(at, kPlaceholder.size(), board);
}

}  // namespace qel::zip
