// The caller's line on real descriptors: a socket, a pipe, a terminal.
// Sending waits for a slow peer but never for a dead one; receiving is
// bounded; a terminal is raw for the call and given back after.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "services/linux_line.h"
#include "services/linux_signals.h"

namespace {

using services::linuxmachine::CallerLine;
using services::linuxmachine::kReceiveBuffer;

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

class CallerLineTest : public testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);  // as the door has it
    services::linuxmachine::clearSignals();
  }
  void TearDown() override {
    line->close();
    services::linuxmachine::clearSignals();
  }
  std::unique_ptr<CallerLine> line = std::make_unique<CallerLine>();
};

TEST_F(CallerLineTest, SendWaitsForASlowPeerAndDeliversEveryByteInOrder) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  line->openStreams(sv[1], sv[1]);
  const std::string bytes = pattern(1 << 20);  // far more than the socket holds
  std::string got;
  std::thread peer([&] {
    char buf[1000];  // small reads: a slow peer
    while (got.size() < bytes.size()) {
      const ssize_t n = read(sv[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  });
  line->send(bytes.data(), bytes.size(), true);
  peer.join();
  EXPECT_TRUE(got == bytes) << "got " << got.size() << " bytes";
  EXPECT_FALSE(line->noCarrier());
  close(sv[0]);
  close(sv[1]);
}

TEST_F(CallerLineTest, SendToAClosedPipeReturnsAndTheCarrierIsGone) {
  int toPeer[2];
  ASSERT_EQ(pipe(toPeer), 0);
  close(toPeer[0]);
  int fromPeer[2];
  ASSERT_EQ(pipe(fromPeer), 0);  // the input stays open and quiet
  line->openStreams(fromPeer[0], toPeer[1]);
  EXPECT_FALSE(line->noCarrier());
  const std::string bytes = pattern(100000);
  line->send(bytes.data(), bytes.size(), false);  // EPIPE, not SIGPIPE, not a hang
  EXPECT_TRUE(line->noCarrier());
  close(toPeer[1]);
  close(fromPeer[0]);
  close(fromPeer[1]);
}

TEST_F(CallerLineTest, HangUpSignalOnAFullLineDropsAtOnce) {
  int toPeer[2];
  ASSERT_EQ(pipe(toPeer), 0);
  fcntl(toPeer[1], F_SETFL, O_NONBLOCK);
  const std::string fill(1 << 16, 'f');
  while (write(toPeer[1], fill.data(), fill.size()) > 0) {
  }
  int fromPeer[2];
  ASSERT_EQ(pipe(fromPeer), 0);
  line->openStreams(fromPeer[0], toPeer[1]);
  EXPECT_FALSE(line->noCarrier());
  services::linuxmachine::installSignals();
  raise(SIGHUP);
  EXPECT_TRUE(line->noCarrier());
  const auto start = std::chrono::steady_clock::now();
  const std::string bytes = pattern(100000);
  line->send(bytes.data(), bytes.size(), true);   // watch mode: dropped
  line->send(bytes.data(), bytes.size(), false);  // no watch: nobody will take them either
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGWINCH}) signal(sig, SIG_DFL);
  close(toPeer[0]);
  close(toPeer[1]);
  close(fromPeer[0]);
  close(fromPeer[1]);
}

TEST_F(CallerLineTest, ReceiveBufferIsBoundedAndKeepsTheOrder) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  line->openStreams(sv[1], sv[1]);
  const std::string flood = pattern(3 * kReceiveBuffer + 10);
  ASSERT_EQ(write(sv[0], flood.data(), flood.size()), static_cast<ssize_t>(flood.size()));
  std::string got;
  for (int round = 0; round < 4; ++round) {
    line->pump();
    EXPECT_LE(line->count, kReceiveBuffer);
    while (line->waiting() && got.size() < flood.size()) got += static_cast<char>(line->read());
  }
  EXPECT_TRUE(got == flood) << got.size();
  close(sv[0]);
  close(sv[1]);
}

TEST_F(CallerLineTest, PurgeDropsWhatWaitsAndEndOfFileIsNoCarrier) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  line->openStreams(sv[1], sv[1]);
  ASSERT_EQ(write(sv[0], "old", 3), 3);
  line->pump();
  ASSERT_EQ(write(sv[0], "older", 5), 5);
  line->purge();
  EXPECT_FALSE(line->waiting());
  ASSERT_EQ(write(sv[0], "N", 1), 1);
  ASSERT_TRUE(line->waiting());
  EXPECT_EQ(line->read(), 'N');
  EXPECT_FALSE(line->noCarrier());
  close(sv[0]);
  EXPECT_FALSE(line->waiting());
  EXPECT_TRUE(line->noCarrier());
  close(sv[1]);
}

TEST_F(CallerLineTest, TerminalIsRawWhileOpenAndRestoredOnClose) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  line->openStreams(slave, slave);
  termios during{};
  tcgetattr(slave, &during);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
  ASSERT_EQ(write(master, "a\r", 2), 2);
  std::string got;
  for (int i = 0; i < 10 && got.size() < 2; ++i) {
    pollfd p{slave, POLLIN, 0};
    poll(&p, 1, 1000);  // the pty moves the bytes across on its own time
    while (line->waiting()) got += static_cast<char>(line->read());
  }
  EXPECT_EQ(got, "a\r");
  line->close();
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  close(master);
  close(slave);
}

}  // namespace
