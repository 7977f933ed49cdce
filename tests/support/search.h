// Looking for a text in what a program wrote.
#pragma once
#include <string>

namespace testsupport {

// How many times needle stands in haystack, none overlapping.
inline int countOf(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

}  // namespace testsupport
