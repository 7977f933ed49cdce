#include "termlib/propername.h"

#include "base/ascii.h"

namespace termlib {

namespace {

// A new word of a name starts after these.
bool startsWord(char c) { return c == '\'' || c == ' ' || c == '-' || c == '.'; }

}  // namespace

std::string PROPERNAME(std::string& text) {
  if (text.empty()) return text;
  for (char& c : text) c = base::lowerCase(c);
  text[0] = base::upperCase(text[0]);
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (startsWord(text[i])) text[i + 1] = base::upperCase(text[i + 1]);
  }
  return text;
}

}  // namespace termlib
