// The code page 437 table as the UTF-8 terminals get it: the sysop's screen
// and a UTF-8 caller draw each byte's glyph from the same table.
#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"

namespace {

TEST(Cp437, EveryByteHasItsGlyphInUtf8AndNulIsABlank) {
  EXPECT_EQ(base::utf8Glyph(0), " ");
  EXPECT_EQ(base::utf8Glyph('A'), "A");
  EXPECT_EQ(base::utf8Glyph(1), "\u263a");
  EXPECT_EQ(base::utf8Glyph(0x7F), "\u2302");
  EXPECT_EQ(base::utf8Glyph(0x82), "\u00e9");
  EXPECT_EQ(base::utf8Glyph(0xDB), "\u2588");
  EXPECT_EQ(base::utf8Glyph(0xFF), "\u00a0");
  for (int b = 1; b < 256; ++b) {
    std::string want;
    base::appendUtf8(want, base::cp437ToUnicode(static_cast<uint8_t>(b)));
    EXPECT_EQ(base::utf8Glyph(static_cast<uint8_t>(b)), want) << b;
    if (b >= 128) {
      EXPECT_EQ(base::unicodeToCp437(base::cp437ToUnicode(static_cast<uint8_t>(b))), b);
    }
  }
}

}  // namespace
