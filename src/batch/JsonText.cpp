// Quoting JSON strings.
#include "batch/JsonText.h"

#include <cstdio>

#include "toolkit/screen/Cp437.h"

namespace qel {

namespace {

// Overlong forms, surrogates and code points beyond Unicode are no UTF-8.
bool strictlyValid(const cp437::Utf8Step& step) {
  // Indexed by sequence length, this is the least code point each length may encode. Lengths 0 and
  // 1 are never checked against it, because of `used > 1`. A 2-byte sequence that decodes to 0x2F
  // is below 0x80, so it is refused as overlong.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (step.used == 0 || !step.valid || step.used > 4) return false;
  if (step.ch < kLeast[step.used] && step.used > 1) return false;
  return step.ch <= 0x10FFFF && (step.ch < 0xD800 || step.ch > 0xDFFF);
}

}  // namespace

// Each strictly valid sequence is copied byte for byte. A byte that starts none becomes U+FFFD,
// and decoding resumes at the very next byte, so a broken 3-byte sequence can give several
// replacement characters.
std::string validUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const cp437::Utf8Step step = cp437::decodeUtf8(bytes);
    if (!strictlyValid(step)) {
      cp437::appendUtf8(text, U'\uFFFD');
      bytes.remove_prefix(1);
      continue;
    }
    text.append(bytes.substr(0, step.used));
    bytes.remove_prefix(step.used);
  }
  return text;
}

std::string jsonString(std::string_view utf8Text) {
  std::string text = "\"";
  // The loop runs over the repaired text, so the result is valid UTF-8, and bytes of 0x80 and
  // above pass through unescaped.
  for (const char ch : validUtf8(utf8Text)) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      case '\t': text += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          text += escaped;
        } else {
          text += ch;
        }
    }
  }
  return text + "\"";
}

std::string oneLine(std::string_view text) {
  std::string line(text);
  for (char& ch : line) {
    const auto byte = static_cast<unsigned char>(ch);
    // CR, LF and TAB count here too. Every control byte becomes '?', so the result never breaks a
    // line and keeps its byte length.
    if (byte < 0x20 || byte == 0x7F) ch = '?';
  }
  return line;
}

}  // namespace qel
