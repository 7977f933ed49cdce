// What a fatal report leaves a test: its text, caught where main would catch it.
#pragma once
#include <string>

#include "base/fatal.h"

namespace testsupport {

// The fatal text that running f ends with, or "" when it completes.
template <typename F>
std::string fatalTextOf(F&& f) {
  try {
    f();
  } catch (const base::FatalReport& e) {
    return e.text;
  }
  return "";
}

}  // namespace testsupport
