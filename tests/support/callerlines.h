// The caller's lines a BBS hands a door (pipes, a pty, a socket), as the
// parameter of an end-to-end test that runs a call on each of them.
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/pty.h"

namespace testsupport {

struct LineKind {
  const char* what;
  testpty::CallerLine line;
};
// A case shows as its name in test listings.
inline void PrintTo(const LineKind& k, std::ostream* os) { *os << k.what; }

// Every line, each test named after it.
inline auto everyLine() {
  return testing::Values(LineKind{"pipes", testpty::CallerLine::pipes}, LineKind{"pty", testpty::CallerLine::pty},
                         LineKind{"socket", testpty::CallerLine::socketpair});
}
inline std::string lineName(const testing::TestParamInfo<LineKind>& info) { return info.param.what; }

}  // namespace testsupport
