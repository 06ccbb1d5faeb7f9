// Terminal bytes to DOS keys.
#include <gtest/gtest.h>

#include "toolkit/terminal/KeyDecoder.h"

namespace qel {
namespace {

// extendedKey gives the key string for a scan code; the terminal test expects "\0\x47" for the
// same Home sequence that decodes here to ext(71).
std::string ext(int scanCode) { return extendedKey(scanCode); }

// Different terminals' sequences for one key map to the same scan code. A Shift modifier (;2)
// yields the plain key, and Ctrl (;5) yields its DOS Ctrl code, for example Ctrl-Left as 115. A
// trailing lone Escape comes out as a key, so decodeKeys treats the end of its input as a pause.
TEST(KeyDecoder, TranslatesTheSequencesOfCommonTerminals) {
  struct Case { const char* name; std::string bytes; std::vector<std::string> keys; };
  const std::vector<Case> cases = {
      {"letters and digits", "aZ5 ", {"a", "Z", "5", " "}},
      {"Enter, Tab, Backspace as BS and DEL", "\r\t\b\x7f", {"\r", "\t", "\b", "\b"}},
      {"Ctrl-C stays a key", "\x03", {"\x03"}},
      {"arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", {ext(72), ext(80), ext(75), ext(77)}},
      {"application-mode arrows", "\x1bOA\x1bOB\x1bOD\x1bOC", {ext(72), ext(80), ext(75), ext(77)}},
      {"Home and End, xterm", "\x1b[H\x1b[F", {ext(71), ext(79)}},
      {"Home and End, application", "\x1bOH\x1bOF", {ext(71), ext(79)}},
      {"Home and End, tmux and vt220", "\x1b[1~\x1b[4~", {ext(71), ext(79)}},
      {"Home and End, rxvt", "\x1b[7~\x1b[8~", {ext(71), ext(79)}},
      {"PgUp PgDn Insert Delete", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {ext(73), ext(81), ext(82), ext(83)}},
      {"F1-F4, xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
      {"F1-F5, vt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {ext(59), ext(60), ext(61), ext(62), ext(63)}},
      {"F1-F5, Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {ext(59), ext(60), ext(61), ext(62), ext(63)}},
      {"F6-F12", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {ext(64), ext(65), ext(66), ext(67), ext(68), ext(133), ext(134)}},
      {"Shift-Tab", "\x1b[Z", {ext(15)}},
      {"Shift keeps grey keys, Ctrl has DOS codes", "\x1b[1;2A\x1b[5;2~\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[4;5~\x1b[5;5~\x1b[6;5~",
       {ext(72), ext(73), ext(115), ext(116), ext(119), ext(117), ext(132), ext(118)}},
      {"keypad Enter", "\x1bOM", {"\r"}},
      {"typed UTF-8 becomes CP437", "é£ß░", {"\x82", "\x9C", "\xE1", "\xB0"}},
      {"lone Escape after a pause", "\x1b", {"\x1b"}},
      {"Escape then a key", "\x1bx\x1b\x1b[A", {"\x1b", "x", "\x1b", ext(72)}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeKeys(c.bytes), c.keys) << c.name;
}

// An unknown, Alt-modified or private sequence is consumed whole and yields no key, and the next
// byte decodes normally. A control byte inside a sequence ends it and becomes a key itself. In
// "\xC3(" the lead byte is dropped and "(" kept. An unfinished sequence at a pause vanishes.
TEST(KeyDecoder, IgnoresWhatItDoesNotKnowWithoutLosingWhatFollows) {
  struct Case { const char* name; std::string bytes; std::vector<std::string> keys; };
  const std::vector<Case> cases = {
      {"unknown tilde key", "\x1b[99~a", {"a"}},
      {"unknown final", "\x1b[5Xb", {"b"}},
      {"private sequence", "\x1b[?1;2cc", {"c"}},
      {"Alt modifier", "\x1b[1;3A\x1b[3;3~d", {"d"}},
      {"modified F-key", "\x1b[15;5~e", {"e"}},
      {"unknown SS3", "\x1bOzf", {"f"}},
      {"Linux console unknown", "\x1b[[Zg", {"g"}},
      {"character CP437 lacks", "\xE2\x82\xAC" "h", {"h"}},     // euro sign
      {"invalid UTF-8", "\xC3(i\x80j", {"(", "i", "j"}},
      {"broken sequence", "\x1b[1\x01k", {"\x01", "k"}},
      {"unfinished sequence at a pause", "\x1b[1;5", {}},
      {"runaway sequence", "\x1b[" + std::string(40, '1') + "~l", {"l"}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeKeys(c.bytes), c.keys) << c.name;
}

// With paused false, a possible prefix gives used 0, meaning it waits for more bytes. With paused
// true the whole prefix is consumed, and a lone ESC then becomes the Escape key.
TEST(KeyDecoder, WaitsForTheRestOfASequenceUntilInputPauses) {
  for (std::string_view prefix : {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\x1b[[", "\xC3"}) {
    EXPECT_EQ(decodeKey(prefix, false).used, 0u) << prefix;
    EXPECT_EQ(decodeKey(prefix, true).used, prefix.size()) << prefix;
  }
  const KeyStep escape = decodeKey("\x1b", true);
  EXPECT_EQ(escape.key, "\x1b");
  // used counts only the bytes of the first key: the four of "\x1b[1~", leaving "rest" for the
  // next call.
  const KeyStep home = decodeKey("\x1b[1~rest", false);
  EXPECT_EQ(home.used, 4u);
  EXPECT_EQ(home.key, ext(71));
}

}  // namespace
}  // namespace qel
