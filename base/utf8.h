// UTF-8 read one byte at a time, strictly: what a terminal that speaks UTF-8
// sends when its user types. Overlong forms, surrogates, code points past
// U+10FFFF and stray or broken-off bytes are no characters.
#pragma once
#include <cstdint>

namespace base {

struct Utf8Reader {
  // Feeds one byte; true when it completes a character, then in ch. A byte
  // that cannot go on the character being read drops that character and is
  // read afresh, so a new lead byte or an ASCII byte is never lost.
  bool feed(uint8_t byte, char32_t& ch);
  bool partial() const { return left != 0; }
  void reset() { *this = Utf8Reader{}; }

  char32_t codePoint = 0;
  char32_t least = 0;  // the smallest code point the lead byte may begin (no overlong form)
  int left = 0;        // continuation bytes still to come
};

}  // namespace base
