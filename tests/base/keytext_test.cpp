// The text both programs read for a key code.
#include "base/keydecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeyText, IsTheCharacterOrNulAndTheScanCode) {
  const struct {
    int16_t code;
    std::string text;
  } cases[] = {
      {'A', "A"},
      {1, "\x01"},
      {255, "\xff"},
      {-72, std::string("\0H", 2)},         // Up
      {-130, std::string("\0\x82", 2)},     // Alt-minus: a scan code past 127
      {base::kRefusedKey, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(base::keyText(c.code), c.text) << "code " << c.code;
}

}  // namespace
