// JSON texts for the --json report: strings quoted and escaped, and host
// bytes that are not UTF-8 (a file name from another system) shown as
// U+FFFD, so that every line is valid JSON.
#pragma once

#include <string>
#include <string_view>

namespace qel {

// "text" with quotes, backslashes, control characters (C1 too) and
// bidirectional overrides escaped.
std::string jsonString(std::string_view utf8Text);

// Host bytes as valid UTF-8: each byte that does not begin a valid
// sequence becomes U+FFFD.
std::string validUtf8(std::string_view bytes);

// Control characters (C0, DEL, C1) and bidirectional overrides shown as
// "?", for a text line that must stay one line and read as written.
std::string oneLine(std::string_view text);

}  // namespace qel
