// Code page 437 and Unicode, both ways.
#include <gtest/gtest.h>

#include "toolkit/dos/Cp437.h"

namespace qel {
namespace {

// Code 0 is left out of the loop because it reads back as a blank, so converting it back gives the
// space character, not 0.
TEST(Cp437, GlyphsRoundTripAndNulIsBlank) {
  EXPECT_EQ(cp437::toUnicode(0), U' ');
  EXPECT_EQ(cp437::toUtf8("\xC4\xB0\x1A\xDB"), "─░→█");
  EXPECT_EQ(cp437::fromUtf8("╔═╗ é?"), "\xC9\xCD\xBB \x82?");
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(cp437::fromUnicode(cp437::toUnicode(static_cast<unsigned char>(code))), code) << code;
  }
}

}  // namespace
}  // namespace qel
