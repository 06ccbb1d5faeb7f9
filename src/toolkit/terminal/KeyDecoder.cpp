// Terminal key sequences to DOS keys. Terminals disagree on the sequences
// for the editing and function keys (and terminfo entries often list only
// one form), so every common xterm, vt220, rxvt and Linux-console form is
// accepted. Sequences QEL does not know are consumed whole and ignored.
#include "toolkit/terminal/KeyDecoder.h"

#include <algorithm>
#include <array>

#include "toolkit/dos/Cp437.h"

namespace qel {

namespace {

constexpr char kEsc = '\x1b';
// Far longer than any key sequence: a run this long without its final byte
// is noise and is dropped rather than waited for.
constexpr std::size_t kMaxSequence = 1024;

struct FinalKey { char final; int scan; };
// ESC [ x and ESC O x, the cursor and keypad forms.
constexpr std::array<FinalKey, 10> kLetterKeys = {{
    {'A', scan::Up}, {'B', scan::Down}, {'C', scan::Right}, {'D', scan::Left},
    {'H', scan::Home}, {'F', scan::End}, {'P', scan::F1}, {'Q', scan::F1 + 1},
    {'R', scan::F1 + 2}, {'S', scan::F1 + 3},
}};

struct NumberKey { int number; int scan; };
// ESC [ n ~, the vt220 editing and function keys (1/4 under tmux and screen,
// 7/8 under rxvt, 11-15 on older xterms).
constexpr std::array<NumberKey, 20> kTildeKeys = {{
    {1, scan::Home}, {2, scan::Insert}, {3, scan::Delete}, {4, scan::End},
    {5, scan::PageUp}, {6, scan::PageDown}, {7, scan::Home}, {8, scan::End},
    {11, scan::F1}, {12, scan::F1 + 1}, {13, scan::F1 + 2}, {14, scan::F1 + 3},
    {15, scan::F1 + 4}, {17, scan::F1 + 5}, {18, scan::F1 + 6}, {19, scan::F1 + 7},
    {20, scan::F1 + 8}, {21, scan::F10}, {23, scan::F11}, {24, scan::F12},
}};

// With the Ctrl modifier DOS has its own codes for these keys only.
struct CtrlKey { int plain; int withCtrl; };
constexpr std::array<CtrlKey, 6> kCtrlKeys = {{
    {scan::Left, scan::CtrlLeft}, {scan::Right, scan::CtrlRight}, {scan::Home, scan::CtrlHome},
    {scan::End, scan::CtrlEnd}, {scan::PageUp, scan::CtrlPageUp}, {scan::PageDown, scan::CtrlPageDown},
}};

bool isEditingKey(int scanCode) { return scanCode >= scan::Home && scanCode <= scan::Delete; }

// The DOS key for a plain key with an xterm modifier parameter (1 none,
// 2 Shift, 5 Ctrl). Shift leaves the grey editing keys as they are, as the
// PC keyboard does; other combinations have no DOS key.
std::optional<std::string> withModifier(std::optional<int> scanCode, int modifier) {
  if (!scanCode) return std::nullopt;
  if (modifier <= 1) return extendedKey(*scanCode);
  if (modifier == 2 && isEditingKey(*scanCode)) return extendedKey(*scanCode);
  if (modifier == 5) {
    for (const CtrlKey& k : kCtrlKeys) {
      if (k.plain == *scanCode) return extendedKey(k.withCtrl);
    }
  }
  return std::nullopt;
}

std::optional<int> letterKey(char final) {
  for (const FinalKey& k : kLetterKeys) {
    if (k.final == final) return k.scan;
  }
  return std::nullopt;
}

std::optional<int> tildeKey(int number) {
  for (const NumberKey& k : kTildeKeys) {
    if (k.number == number) return k.scan;
  }
  return std::nullopt;
}

// Numeric parameters of a control sequence, "1;5" -> {1, 5}; empty ones are 0.
std::vector<int> parameters(std::string_view text) {
  std::vector<int> values{0};
  for (char c : text) {
    if (c == ';') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      values.back() = std::min(values.back() * 10 + (c - '0'), 9999);
    } else {
      return {};  // private or sub-parameters: no key of ours
    }
  }
  return values;
}

// ESC [ ... : parameters, intermediates, one final byte.
KeyStep controlSequence(std::string_view bytes, bool inputPaused) {
  // The Linux console's F1-F5: ESC [ [ A..E.
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return {inputPaused ? bytes.size() : 0, std::nullopt};
    const char c = bytes[3];
    if (c >= 'A' && c <= 'E') return {4, extendedKey(scan::F1 + (c - 'A'))};
    return {4, std::nullopt};
  }
  std::size_t i = 2;
  while (i < bytes.size() && i < kMaxSequence) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x40 && b <= 0x7E) break;          // final byte
    if (b < 0x20 || b > 0x3F) {                 // not part of a sequence: drop what came before it
      return {i, std::nullopt};
    }
    ++i;
  }
  if (i >= kMaxSequence) return {i, std::nullopt};
  if (i >= bytes.size()) return {inputPaused ? bytes.size() : 0, std::nullopt};

  const char final = bytes[i];
  const std::size_t used = i + 1;
  const std::vector<int> params = parameters(bytes.substr(2, i - 2));
  if (params.empty() || params.size() > 2) return {used, std::nullopt};
  const int modifier = params.size() == 2 ? params[1] : 1;
  if (final == '~') return {used, withModifier(tildeKey(params[0]), modifier)};
  if (final == 'Z' && params.size() == 1 && params[0] == 0) return {used, extendedKey(scan::ShiftTab)};
  // ESC [ A and ESC [ 1 ; 5 A; a lone first parameter other than 1 is no key.
  if (params[0] > 1) return {used, std::nullopt};
  return {used, withModifier(letterKey(final), modifier)};
}

// ESC O x: application cursor keys, Home/End and F1-F4; keypad Enter.
KeyStep singleShift(std::string_view bytes, bool inputPaused) {
  if (bytes.size() < 3) return {inputPaused ? bytes.size() : 0, std::nullopt};
  const char final = bytes[2];
  if (final == 'M') return {3, std::string("\r")};
  if (const auto scanCode = letterKey(final)) return {3, extendedKey(*scanCode)};
  return {3, std::nullopt};
}

KeyStep escape(std::string_view bytes, bool inputPaused) {
  if (bytes.size() == 1) return inputPaused ? KeyStep{1, std::string(1, kEsc)} : KeyStep{0, std::nullopt};
  if (bytes[1] == '[') return controlSequence(bytes, inputPaused);
  if (bytes[1] == 'O') return singleShift(bytes, inputPaused);
  // ESC and then anything else: Escape was pressed and the next key follows.
  return {1, std::string(1, kEsc)};
}

KeyStep typedCharacter(std::string_view bytes, bool inputPaused) {
  const cp437::Utf8Step step = cp437::decodeUtf8(bytes);
  if (step.used == 0) return {inputPaused ? bytes.size() : 0, std::nullopt};
  if (!step.valid) return {step.used, std::nullopt};
  const auto code = cp437::fromUnicode(step.ch);
  if (!code) return {step.used, std::nullopt};
  return {step.used, std::string(1, static_cast<char>(*code))};
}

}  // namespace

std::string extendedKey(int scanCode) {
  std::string key(1, '\0');
  key.push_back(static_cast<char>(scanCode));
  return key;
}

KeyStep decodeKey(std::string_view bytes, bool inputPaused) {
  const auto first = static_cast<unsigned char>(bytes.front());
  if (first == kEsc) return escape(bytes, inputPaused);
  if (first == 0x7F) return {1, std::string("\b")};               // Backspace sends DEL on most terminals
  if (first == 0x00) return {1, extendedKey(3)};                   // Ctrl-@, as the PC reports it
  if (first < 0x80) return {1, std::string(1, static_cast<char>(first))};  // ASCII and control keys
  return typedCharacter(bytes, inputPaused);
}

std::vector<std::string> decodeKeys(std::string_view bytes) {
  std::vector<std::string> keys;
  while (!bytes.empty()) {
    KeyStep step = decodeKey(bytes, false);
    if (step.used == 0) step = decodeKey(bytes, true);
    if (step.key) keys.push_back(std::move(*step.key));
    bytes.remove_prefix(step.used);
  }
  return keys;
}

}  // namespace qel
