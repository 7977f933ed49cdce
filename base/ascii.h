// The case of the ASCII letters in byte strings: a-z and A-Z change, every
// other byte (the letters of code page 437 among them) stays as it is,
// whatever the locale.
#pragma once
#include <string>

namespace base {

constexpr char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string upperCased(std::string text) {
  for (char& c : text) c = upperCase(c);
  return text;
}

}  // namespace base
