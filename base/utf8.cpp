#include "base/utf8.h"

namespace base {

bool Utf8Reader::feed(uint8_t byte, char32_t& ch) {
  if (left > 0) {
    if (byte >= 0x80 && byte <= 0xBF) {
      codePoint = codePoint << 6 | (byte & 0x3F);
      if (--left > 0) return false;
      const bool character = codePoint >= least && codePoint <= 0x10FFFF &&
                             !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
      if (character) ch = codePoint;
      return character;
    }
    left = 0;  // broken off: the byte starts afresh
  }
  if (byte < 0x80) {
    ch = byte;
    return true;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    codePoint = byte & 0x1F;
    least = 0x80;
    left = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    codePoint = byte & 0x0F;
    least = 0x800;
    left = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    codePoint = byte & 0x07;
    least = 0x10000;
    left = 3;
  }
  // Anything else (a continuation byte alone, C0, C1, F5 to FF) starts nothing.
  return false;
}

}  // namespace base
