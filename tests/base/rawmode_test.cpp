// Raw mode on a real pseudo-terminal: what the program reads is what was
// typed, and what it writes goes out unchanged; the signal keys act only where
// a program keeps them.
#include "base/rawmode.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads from fd until `want` bytes came, or nothing more comes within the bound.
std::string readBytes(int fd, size_t want) {
  std::string got;
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

struct Case {
  const char* what;
  base::SignalKeys keys;
  std::string typed;  // ends in a byte that shows the input was all read
  std::string read;
};

class RawMode : public testing::TestWithParam<Case> {};

TEST_P(RawMode, PassesTheBytesAsTheyCome) {
  const Case& c = GetParam();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios t{};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  base::makeRaw(t, c.keys);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);

  ASSERT_EQ(::write(master, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
  EXPECT_EQ(readBytes(slave, c.read.size()), c.read);
  // No CR before a line feed, no translation of the eighth bit.
  const std::string written = "x\n\xe9";
  ASSERT_EQ(::write(slave, written.data(), written.size()), 3);
  EXPECT_EQ(readBytes(master, written.size()), written);
  ::close(slave);
  ::close(master);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RawMode,
    testing::Values(
        // Ctrl-C, Ctrl-\ and Ctrl-Z are bytes; CR stays CR; no line editing.
        Case{"door", base::SignalKeys::asBytes, "a\x03\x1c\x1a\x7f\r\x11\x13\xe9.",
             "a\x03\x1c\x1a\x7f\r\x11\x13\xe9."},
        // Ctrl-C and Ctrl-\ are taken as signals (which also drop what was
        // typed before them); Ctrl-Z stays a byte.
        Case{"quconf", base::SignalKeys::interruptOnly, "\x03\x1c\x1a\x7f\r\x11\x13.",
             "\x1a\x7f\r\x11\x13."}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
