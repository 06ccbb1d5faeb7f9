// The two small text routines the program relies on: last occurrence of a
// substring, and removal of a set of characters; plus the reversal they are
// defined with.
#pragma once

#include <string>
#include <string_view>

namespace qel {

// Reverses the text in place.
void REVERSE(std::string& text);
// 1-based start of the last occurrence of search in text; 0 when there is
// none (and for an empty search text).
void RINSTR(std::string_view text, std::string_view search, int& position);
// Removes every occurrence of each of the characters from the text, sets
// newLength to what remains and pads the text with blanks back to its
// starting length.
void STRIPCHR(std::string& text, std::string_view characters, int& newLength);

}  // namespace qel
