#include "base/pccolours.h"

namespace base {

namespace {

// PC colour order (blue first) to ANSI colour order (red first).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string attributeCodes(uint8_t attribute) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  std::string s = "\x1b[0;";
  s += std::to_string((fg & 8 ? 90 : 30) + kAnsiColour[fg & 7]);
  s += ';';
  s += std::to_string(40 + kAnsiColour[bg]);
  if (attribute & 0x80) s += ";5";
  s += 'm';
  return s;
}

}  // namespace base
