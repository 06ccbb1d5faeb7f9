// Output of an outside program shown the way DOS showed it: printed into the
// console at the cursor in the current colours, as it arrives. UTF-8 becomes
// CP437; carriage return, line feed, tab and backspace move the cursor;
// other control characters and terminal escape sequences are dropped.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/screen/Console.h"

namespace qel {

class ProgramOutput {
 public:
  explicit ProgramOutput(Console& console) : console_(console) {}

  // Any chunk of the program's bytes; sequences may be split across chunks.
  void write(std::string_view bytes);
  // The program has ended: an unfinished character shows as '?'.
  void finish();

 private:
  enum class Escape { None, Start, Intermediate, Csi, String, StringEscape };

  void byte(unsigned char b);
  void plain(unsigned char b);
  bool escape(unsigned char b);
  void utf8(unsigned char b);
  void emit(char32_t ch);
  void control(unsigned char b);

  Console& console_;
  Escape escape_ = Escape::None;
  std::string pending_;  // an unfinished UTF-8 sequence
};

}  // namespace qel
