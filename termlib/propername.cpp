#include "termlib/propername.h"

namespace termlib {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A new word of a name starts after these.
bool startsWord(char c) { return c == '\'' || c == ' ' || c == '-' || c == '.'; }

}  // namespace

std::string PROPERNAME(std::string& text) {
  if (text.empty()) return text;
  for (char& c : text) c = lower(c);
  text[0] = upper(text[0]);
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (startsWord(text[i])) text[i + 1] = upper(text[i + 1]);
  }
  return text;
}

}  // namespace termlib
