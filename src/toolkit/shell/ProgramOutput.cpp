// Printing a program's output into the console.
#include "toolkit/shell/ProgramOutput.h"

#include "toolkit/dos/Cp437.h"

namespace qel {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr int kTabWidth = 8;

std::size_t utf8Length(unsigned char lead) {
  // Lead bytes 0xC0, 0xC1, 0xF5 and above, and stray continuation bytes give 0, and plain shows
  // them as '?'.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

void ProgramOutput::write(std::string_view bytes) {
  for (char c : bytes) byte(static_cast<unsigned char>(c));
}

void ProgramOutput::finish() {
  // An escape sequence still open when the program ends is dropped silently. Only an unfinished
  // UTF-8 character leaves a mark.
  if (!pending_.empty()) console_.print("?");
  pending_.clear();
  escape_ = Escape::None;
}

void ProgramOutput::byte(unsigned char b) {
  if (!pending_.empty()) {
    if ((b & 0xC0) == 0x80) {
      utf8(b);
      return;
    }
    // A byte other than a continuation byte ends the sequence early: '?' stands for it, and the
    // byte itself is then handled afresh below.
    console_.print("?");  // the sequence broke off
    pending_.clear();
  }
  // While a sequence is open, escape consumes every byte, so plain only sees bytes outside escape
  // sequences.
  if (escape_ != Escape::None && escape(b)) return;
  plain(b);
}

// Consumes one byte of an escape sequence; false when the byte ended
// nothing and must be shown after all.
bool ProgramOutput::escape(unsigned char b) {
  switch (escape_) {
    case Escape::Start:
      if (b == '[') {
        escape_ = Escape::Csi;
      } else if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') {
        // OSC, DCS, APC, PM and SOS carry strings that are swallowed until their terminator.
        escape_ = Escape::String;
      } else if (b >= 0x20 && b <= 0x2F) {
        escape_ = Escape::Intermediate;
      } else {
        // Any other byte after ESC is the final byte of a two-byte sequence and is swallowed with
        // it.
        escape_ = Escape::None;
      }
      return true;
    case Escape::Intermediate:
      if (b < 0x20 || b > 0x2F) escape_ = Escape::None;
      return true;
    case Escape::Csi:
      // Parameter and intermediate bytes are swallowed until a final byte in 0x40–0x7E. For
      // example, ESC [ 3 1 m disappears whole.
      if (b >= 0x40 && b <= 0x7E) escape_ = Escape::None;
      return true;
    case Escape::String:
      if (b == 0x07) escape_ = Escape::None;
      // A string ends at BEL or at ESC \. An ESC followed by anything else returns to the string.
      if (b == kEsc) escape_ = Escape::StringEscape;
      return true;
    case Escape::StringEscape:
      escape_ = b == '\\' ? Escape::None : Escape::String;
      return true;
    case Escape::None:
      break;
  }
  return false;
}

void ProgramOutput::plain(unsigned char b) {
  if (b == kEsc) {
    escape_ = Escape::Start;
  } else if (b < 0x20 || b == 0x7F) {
    control(b);
  } else if (b < 0x80) {
    console_.print(std::string(1, static_cast<char>(b)));
  } else if (utf8Length(b) != 0) {
    // Only a valid lead byte starts pending_. Its continuation bytes arrive through byte and utf8.
    pending_.push_back(static_cast<char>(b));
  } else {
    console_.print("?");
  }
}

void ProgramOutput::utf8(unsigned char b) {
  pending_.push_back(static_cast<char>(b));
  // The decode waits until the lead byte's length is reached. For example, E2 94 80 is decoded
  // once its third byte arrives.
  if (pending_.size() < utf8Length(static_cast<unsigned char>(pending_.front()))) return;
  const cp437::Utf8Step step = cp437::decodeUtf8(pending_);
  pending_.clear();
  emit(step.valid ? step.ch : U'?');
}

void ProgramOutput::emit(char32_t ch) {
  // U+0080–U+009F are dropped. Any other character without a CP437 code prints as '?'.
  if (ch >= 0x80 && ch < 0xA0) return;  // C1 controls
  const auto code = cp437::fromUnicode(ch);
  console_.print(std::string(1, code ? static_cast<char>(*code) : '?'));
}

void ProgramOutput::control(unsigned char b) {
  const CursorState& cursor = console_.cursor();
  switch (b) {
    case '\r':
      console_.moveCursor(cursor.row, 1);
      break;
    case '\n':
      console_.printLine();
      break;
    case '\t':
      for (int i = 0; i < kTabWidth; ++i) {
        console_.print(" ");
        // Prints at least one space and stops at the next column of the form 8n+1. From column 3
        // that is six spaces, ending at column 9.
        if ((console_.cursor().column - 1) % kTabWidth == 0) break;
      }
      break;
    case '\b':
      // Backspace in column 1 leaves the cursor where it is.
      if (cursor.column > 1) console_.moveCursor(cursor.row, cursor.column - 1);
      break;
    default:
      break;  // bell and the other controls have no place on the screen
  }
}

}  // namespace qel
