/*
 * Turns a 16-bit number into decimal text, and cuts a string into a list counted from 1, where
 * count brings the limit in and takes the number filled out.
 */
#include "termlib/text.h"

namespace termlib {

std::string NUMTEXT(int16_t n) { return std::to_string(static_cast<int>(n)); }

void SPLITTEXT(const std::string& text, std::vector<std::string>& elements, int16_t& count,
               const std::string& delimiter) {
  const int16_t room = count > 0 ? count : 0;
  int16_t found = 0;
  auto put = [&](std::string word) {
    ++found;
    if (elements.size() <= static_cast<size_t>(found)) elements.resize(found + 1);
    elements[found] = std::move(word);
  };

  size_t start = 0;
  // An empty delimiter would match everywhere without moving on: it splits nothing.
  if (!delimiter.empty()) {
    while (found < room) {
      const size_t p = text.find(delimiter, start);
      if (p == std::string::npos) break;
      put(text.substr(start, p - start));
      start = p + delimiter.size();
    }
  }
  // What follows the last delimiter counts even when empty: "a;" split at ";" with room 2 gives
  // "a" and "".
  if (found < room && !text.empty()) put(text.substr(start));
  count = found;
}

}  // namespace termlib
