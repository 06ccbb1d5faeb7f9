// Turns the bytes a terminal sends for key presses into DOS keys: one
// character, or "\0" + scan code for the extended keys. Pure: no terminal,
// no clock; the caller says when input has paused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// DOS scan codes of the extended keys QEL's terminals can send.
namespace scan {
inline constexpr int ShiftTab = 15, F1 = 59, F10 = 68, Home = 71, Up = 72, PageUp = 73, Left = 75,
                     Right = 77, End = 79, Down = 80, PageDown = 81, Insert = 82, Delete = 83,
                     CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPageDown = 118, CtrlHome = 119,
                     CtrlPageUp = 132, F11 = 133, F12 = 134;
}  // namespace scan

std::string extendedKey(int scanCode);

struct KeyStep {
  // Bytes taken from the front of the input; 0 means they are the start of
  // a sequence that is not complete yet: wait for more, or for a pause.
  std::size_t used = 0;
  // The DOS key, or nothing when the bytes mean no key QEL knows.
  std::optional<std::string> key;
};

// Decodes the key at the front of bytes (not empty). inputPaused says that
// no more bytes followed within the escape delay: a lone ESC is then the
// Escape key and an unfinished sequence is dropped.
KeyStep decodeKey(std::string_view bytes, bool inputPaused);

// Every key in bytes, as if input paused after the last byte.
std::vector<std::string> decodeKeys(std::string_view bytes);

}  // namespace qel
