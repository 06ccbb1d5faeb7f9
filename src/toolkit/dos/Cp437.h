// Code page 437 <-> Unicode: the one table QEL uses at the host edge
// (terminal output, typed input, host file names, captured program output).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qel::cp437 {

// The glyph of a CP437 code; all 256 are glyphs, NUL shows as a blank.
char32_t toUnicode(unsigned char code);

// The CP437 code of a Unicode character, if CP437 has one.
std::optional<unsigned char> fromUnicode(char32_t ch);

// A CP437 byte text as UTF-8.
std::string toUtf8(std::string_view cp437Text);

// UTF-8 text as CP437; characters CP437 lacks become '?', invalid bytes too.
std::string fromUtf8(std::string_view utf8Text);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t ch);

// Decodes one UTF-8 sequence at the start of text. Returns the code point and
// the bytes used; used = 0 means the text is an incomplete prefix.
struct Utf8Step { char32_t ch; std::size_t used; bool valid; };
Utf8Step decodeUtf8(std::string_view text);

}  // namespace qel::cp437
