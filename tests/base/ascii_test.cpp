// Case in byte strings: only the ASCII letters change.
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Ascii, OnlyTheAsciiLettersChangeCase) {
  struct Case {
    std::string text, upper, lower;
  } cases[] = {
      {"", "", ""},
      {"door32.sys", "DOOR32.SYS", "door32.sys"},
      {"Az@[`{", "AZ@[`{", "az@[`{"},              // the bytes around the letters stay
      {"\x81\x84\x8E\xA4\xE1", "\x81\x84\x8E\xA4\xE1", "\x81\x84\x8E\xA4\xE1"},  // code page 437's letters stay
      {std::string("a\0b", 3), std::string("A\0B", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::upperCased(c.text), c.upper) << c.text;
    std::string lower = c.text;
    for (char& ch : lower) ch = base::lowerCase(ch);
    EXPECT_EQ(lower, c.lower) << c.text;
  }
}

}  // namespace
