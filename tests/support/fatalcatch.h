// Turns the program-ending fatal error into an exception a test can catch,
// for as long as the guard lives.
#pragma once
#include <string>

#include "base/fatal.h"

namespace testsupport {

struct FatalError {
  std::string text;
};

class CatchFatal {
 public:
  CatchFatal() { base::setFatalHandler(&thrower); }
  ~CatchFatal() { base::setFatalHandler(nullptr); }
  CatchFatal(const CatchFatal&) = delete;
  CatchFatal& operator=(const CatchFatal&) = delete;

 private:
  static void thrower(const std::string& text) { throw FatalError{text}; }
};

// The fatal text that running f ends with, or "" when it completes.
template <typename F>
std::string fatalTextOf(F&& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.text;
  }
  return "";
}

}  // namespace testsupport
