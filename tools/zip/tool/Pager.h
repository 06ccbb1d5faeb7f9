// The member view on a terminal: CP437 text shown with its PC glyphs, a
// screenful at a time. Any key shows the next screenful, Escape or Q stops;
// after the last screenful one more key returns, so the text can be read
// before the caller's screen comes back. CR, LF and TAB act as on a DOS
// screen, byte 26 ends the text, and every other control byte shows its
// glyph: nothing in a member reaches the terminal as a control sequence.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/host/UniqueFd.h"

namespace qel::zip {

class Pager {
 public:
  // Writes to the terminal on outFd and reads keys from the controlling
  // terminal.
  explicit Pager(int outFd);

  // Shows more of the text; false once the reader stopped or the text ended.
  bool feed(std::string_view cp437);
  // Flushes and waits for the last key.
  void finish();

 private:
  enum class Key { Next, Stop };
  void put(unsigned char byte);
  void newLine();
  void flush();
  Key waitForKey(std::string_view prompt);

  int out_;
  UniqueFd keyboard_;
  int rows_ = 25;
  int columns_ = 80;
  int row_ = 0;
  int column_ = 0;
  bool stopped_ = false;
  bool ended_ = false;
  bool shown_ = false;
  std::string pending_;
};

}  // namespace qel::zip
