// Quoting JSON strings.
#include "batch/report/JsonText.h"

#include <cstdio>

#include "toolkit/dos/Cp437.h"

namespace qel {

namespace {

// Overlong forms, surrogates and code points beyond Unicode are no UTF-8.
bool strictlyValid(const cp437::Utf8Step& step) {
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (step.used == 0 || !step.valid || step.used > 4) return false;
  if (step.ch < kLeast[step.used] && step.used > 1) return false;
  return step.ch <= 0x10FFFF && (step.ch < 0xD800 || step.ch > 0xDFFF);
}

// C1 controls (CSI among them) and the bidirectional overrides and
// isolates: raw, they drive a terminal or reorder what a reader sees.
bool hiddenControl(char32_t ch) {
  return (ch >= 0x80 && ch <= 0x9F) || (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
}

}  // namespace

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
  const std::string valid = validUtf8(utf8Text);
  std::string_view rest(valid);
  while (!rest.empty()) {
    const cp437::Utf8Step step = cp437::decodeUtf8(rest);
    const char ch = rest.front();
    switch (ch) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      case '\t': text += "\\t"; break;
      default:
        if (step.ch < 0x20 || step.ch == 0x7F || hiddenControl(step.ch)) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(step.ch));
          text += escaped;
        } else {
          text.append(rest.substr(0, step.used));
        }
    }
    rest.remove_prefix(step.used);
  }
  return text + "\"";
}

std::string oneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  while (!text.empty()) {
    const cp437::Utf8Step step = cp437::decodeUtf8(text);
    // A byte that begins no valid sequence stands alone (the line's bytes
    // go out as they are).
    const bool valid = strictlyValid(step);
    const std::size_t used = valid ? step.used : 1;
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte < 0x20 || byte == 0x7F || (valid && hiddenControl(step.ch))) {
      line += '?';
    } else {
      line.append(text.substr(0, used));
    }
    text.remove_prefix(used);
  }
  return line;
}

}  // namespace qel
