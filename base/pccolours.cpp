#include "base/pccolours.h"

namespace base {

namespace {

constexpr const char* kNames[16] = {
    "black",     "blue",       "green",      "cyan",        "red",         "magenta",
    "brown",     "light grey", "dark grey",  "light blue",  "light green", "light cyan",
    "light red", "light magenta", "yellow",  "white"};

// The VGA's text palette: two thirds for the colour bits, a third more for
// bright, and brown's green at half.
constexpr const char* kRgb[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

}  // namespace

const char* colourName(int colour) { return kNames[colour & 15]; }
const char* colourRgb(int colour) { return kRgb[colour & 15]; }

std::string attributeCodes(uint8_t attribute) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  std::string s = "\x1b[0;";
  s += std::to_string((fg & 8 ? 90 : 30) + ansiColour(fg));
  s += ';';
  s += std::to_string(40 + ansiColour(bg));
  if (attribute & 0x80) s += ";5";
  s += 'm';
  return s;
}

}  // namespace base
