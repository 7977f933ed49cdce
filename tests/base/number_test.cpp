// A text read as a number under each rule its callers use: held to 16 bits
// (the wall's settings and colours), wrapped to 16 or 32 bits (drop-file
// fields).
#include "base/number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string text;
  int64_t clamped16, wrapped16, wrapped32;
};

TEST(ReadNumber, ReadsTheLeadingNumberRoundedAndFitsItByTheCallersRule) {
  const Case cases[] = {
      {"", 0, 0, 0},
      {"abc", 0, 0, 0},
      {"- 5", 0, 0, 0},
      {"\t5", 0, 0, 0},  // only blanks lead a number
      {"  42", 42, 42, 42},
      {"-7", -7, -7, -7},
      {"+7", 7, 7, 7},
      {"12x", 12, 12, 12},
      {"1 2", 1, 1, 1},
      {"5.x", 5, 5, 5},
      // Rounded to an integer, halves to the even one.
      {"0.5", 0, 0, 0},
      {"1.5", 2, 2, 2},
      {"2.5", 2, 2, 2},
      {"2.50", 2, 2, 2},
      {"2.51", 3, 3, 3},
      {"3.5", 4, 4, 4},
      {"-2.5", -2, -2, -2},
      {"-3.5", -4, -4, -4},
      {".7", 1, 1, 1},
      // Too wide for the integer.
      {"40000", 32767, -25536, 40000},
      {"-40000", -32768, 25536, -40000},
      {"65537", 32767, 1, 65537},
      {"32767.5", 32767, -32768, 32768},  // rounding itself goes past the end
      {"4294967416", 32767, 120, 120},
      {"99999999999999999999999", 32767, -1, -159383553},
      {"-99999999999999999999999", -32768, 1, 159383553},
      {"18446744073709551617", 32767, 1, 1},  // past 64 bits: a clamp still holds it at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::readNumber(c.text, base::clampedTo(16)), c.clamped16) << '"' << c.text << '"';
    EXPECT_EQ(base::readNumber(c.text, base::wrappedTo(16)), c.wrapped16) << '"' << c.text << '"';
    EXPECT_EQ(base::readNumber(c.text, base::wrappedTo(32)), c.wrapped32) << '"' << c.text << '"';
  }
}

}  // namespace
