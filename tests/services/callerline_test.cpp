// The caller's line on real descriptors: a socket, a pipe, a terminal.
// Output is gathered and written in large writes, never waits for a dead
// peer; receiving is bounded; a terminal is raw for the call and given back after.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "services/linux_line.h"
#include "services/linux_signals.h"

namespace {

using services::linuxmachine::CallerLine;
using services::linuxmachine::kReceiveBuffer;
using services::linuxmachine::kSendBuffer;

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

// Two connected descriptors, a socket pair or a pipe (read end first),
// closed with the test unless it closed one itself.
class Descriptors {
 public:
  enum Kind { socketPair, pipeEnds };
  explicit Descriptors(Kind kind) {
    const int made = kind == socketPair ? socketpair(AF_UNIX, SOCK_STREAM, 0, fd_) : pipe(fd_);
    EXPECT_EQ(made, 0);
  }
  Descriptors(const Descriptors&) = delete;
  Descriptors& operator=(const Descriptors&) = delete;
  ~Descriptors() {
    for (int end : {0, 1}) close(end);
  }
  int operator[](int end) const { return fd_[end]; }
  void close(int end) {
    if (fd_[end] >= 0) ::close(fd_[end]);
    fd_[end] = -1;
  }

 private:
  int fd_[2] = {-1, -1};
};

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

// What the machine does while the library waits on a backlog: poll until the
// line takes more, then write.
void waitAndFlush(CallerLine& line) {
  pollfd p{line.outputFd(), POLLOUT, 0};
  poll(&p, 1, 1000);
  line.flush();
}

constexpr size_t kPiece = 4096;  // as the door sends a picture

struct Delivery {
  std::string got;        // what the peer read
  size_t mostUnsent = 0;  // the largest backlog after a send
};

// Sends bytes in the door's pieces, waiting on the backlog as the machine
// does, to a slow peer that reads `expected` bytes from readFd in small reads.
Delivery sendToSlowPeer(CallerLine& line, const std::string& bytes, int readFd, size_t expected) {
  Delivery d;
  std::thread peer([&] {
    char buf[1000];
    while (d.got.size() < expected) {
      const ssize_t n = read(readFd, buf, sizeof buf);
      if (n <= 0) break;
      d.got.append(buf, static_cast<size_t>(n));
    }
  });
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    line.send(bytes.data() + at, std::min(kPiece, bytes.size() - at), true);
    d.mostUnsent = std::max(d.mostUnsent, line.unsent());
    while (line.backlogged()) waitAndFlush(line);
  }
  while (line.unsent() > 0) waitAndFlush(line);
  peer.join();
  return d;
}

TEST_F(CallerLineTest, SmallSendsAreGatheredUntilAFlushAndGoOutInOneWrite) {
  Descriptors sv(Descriptors::socketPair);
  line->openStreams(sv[1], sv[1]);
  std::string sent;
  for (int i = 0; i < 100; ++i) {
    const std::string piece = "line " + std::to_string(i) + "\r\n";
    line->send(piece.data(), piece.size(), true);
    sent += piece;
  }
  EXPECT_EQ(line->unsent(), sent.size());
  char buf[4096];
  EXPECT_EQ(recv(sv[0], buf, sizeof buf, MSG_DONTWAIT), -1) << "nothing written before the flush";
  line->flush();
  EXPECT_EQ(line->unsent(), 0u);
  EXPECT_EQ(line->outputFd(), -1);
  const ssize_t n = recv(sv[0], buf, sizeof buf, MSG_DONTWAIT);
  ASSERT_EQ(n, static_cast<ssize_t>(sent.size()));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), sent);
}

TEST_F(CallerLineTest, ASlowPeerGetsEveryByteInOrderAndTheBacklogStaysBounded) {
  Descriptors sv(Descriptors::socketPair);
  line->openStreams(sv[1], sv[1]);
  const std::string bytes = pattern(1 << 20);  // far more than the socket holds
  const Delivery d = sendToSlowPeer(*line, bytes, sv[0], bytes.size());
  EXPECT_TRUE(d.got == bytes) << "got " << d.got.size() << " bytes";
  EXPECT_LT(d.mostUnsent, kSendBuffer + kPiece);
  EXPECT_FALSE(line->noCarrier());
}

// Behind a telnet relay (or on a telnet socket) every 255 goes out twice:
// through a pipe and a slow reader, in order, a dense run of them included,
// and the backlog stays bounded by what was asked to send.
TEST_F(CallerLineTest, DoublingSendsEvery255TwiceInOrderThroughAPipe) {
  Descriptors toPeer(Descriptors::pipeEnds), fromPeer(Descriptors::pipeEnds);
  line->openStreams(fromPeer[0], toPeer[1]);
  line->doubleIac = true;
  const std::string bytes = pattern(1 << 18) + std::string(20000, '\xff') + "end\xff";
  std::string want;
  for (char b : bytes) {
    want += b;
    if (b == '\xff') want += b;
  }
  const Delivery d = sendToSlowPeer(*line, bytes, toPeer[0], want.size());
  EXPECT_TRUE(d.got == want) << "got " << d.got.size() << " of " << want.size() << " bytes";
  EXPECT_LT(d.mostUnsent, kSendBuffer + 2 * kPiece);
  line->close();
  EXPECT_FALSE(line->doubleIac) << "a line opened again starts plain";
}

TEST_F(CallerLineTest, SendToAClosedPipeFindsTheCarrierGone) {
  Descriptors toPeer(Descriptors::pipeEnds);
  toPeer.close(0);
  Descriptors fromPeer(Descriptors::pipeEnds);  // the input stays open and quiet
  line->openStreams(fromPeer[0], toPeer[1]);
  EXPECT_FALSE(line->noCarrier());
  const std::string bytes = pattern(100000);  // a buffer's worth: written at once
  line->send(bytes.data(), bytes.size(), false);  // EPIPE, not SIGPIPE, not a hang
  EXPECT_TRUE(line->noCarrier());
  EXPECT_EQ(line->unsent(), 0u);
  EXPECT_EQ(line->outputFd(), -1);
}

TEST_F(CallerLineTest, HangUpSignalOnAFullLineDropsAtOnce) {
  Descriptors toPeer(Descriptors::pipeEnds);
  fcntl(toPeer[1], F_SETFL, O_NONBLOCK);
  const std::string fill(1 << 16, 'f');
  while (write(toPeer[1], fill.data(), fill.size()) > 0) {
  }
  Descriptors fromPeer(Descriptors::pipeEnds);
  line->openStreams(fromPeer[0], toPeer[1]);
  EXPECT_FALSE(line->noCarrier());
  services::linuxmachine::installSignals();
  raise(SIGHUP);
  EXPECT_TRUE(line->noCarrier());
  const std::string bytes = pattern(100000);
  line->send(bytes.data(), bytes.size(), true);  // watch mode: dropped
  EXPECT_EQ(line->unsent(), 0u);
  line->send(bytes.data(), bytes.size(), false);  // no watch: nobody will take them either
  EXPECT_EQ(line->unsent(), 0u);
  EXPECT_FALSE(line->backlogged());
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGWINCH}) signal(sig, SIG_DFL);
}

TEST_F(CallerLineTest, ReceiveBufferIsBoundedAndKeepsTheOrder) {
  Descriptors sv(Descriptors::socketPair);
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
}

TEST_F(CallerLineTest, AHangUpBehindAFloodComesAfterEveryByteOfIt) {
  Descriptors toDoor(Descriptors::pipeEnds), fromDoor(Descriptors::pipeEnds);
  line->openStreams(toDoor[0], fromDoor[1]);
  const std::string flood = pattern(5 * kReceiveBuffer + 3);
  ASSERT_EQ(write(toDoor[1], flood.data(), flood.size()), static_cast<ssize_t>(flood.size()));
  toDoor.close(1);
  std::string got;
  while (line->waiting()) got += static_cast<char>(line->read());
  EXPECT_TRUE(got == flood) << got.size() << " bytes: none is lost to the hang-up";
  EXPECT_TRUE(line->noCarrier());
  EXPECT_EQ(line->inputFd(), -1);
}

TEST_F(CallerLineTest, PurgeDropsWhatWaitsAndEndOfFileIsNoCarrier) {
  Descriptors sv(Descriptors::socketPair);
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
  sv.close(0);
  EXPECT_FALSE(line->waiting());
  EXPECT_TRUE(line->noCarrier());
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

namespace {

using namespace std::string_literals;

// Standard input and output as a BBS hands them over without telnet (a pipe
// here): an Enter sent as CR NUL or CR LF is one CR, also when a purge (the
// chat's start) threw its CR away.
TEST_F(CallerLineTest, AnEntersNulOrLfIsTakenOutOnALineWithoutTelnet) {
  Descriptors toDoor(Descriptors::pipeEnds), fromDoor(Descriptors::pipeEnds);
  line->openStreams(toDoor[0], fromDoor[1]);
  auto received = [&] {
    std::string got;
    while (line->waiting()) got += static_cast<char>(line->read());
    return got;
  };
  const std::string typed("Y\r\0N\r\nx\n\0"s);
  ASSERT_EQ(write(toDoor[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(received(), "Y\rN\rx\n\0"s);
  ASSERT_EQ(write(toDoor[1], "ab\r", 3), 3);
  line->purge();
  ASSERT_EQ(write(toDoor[1], "\nc", 2), 2);
  EXPECT_EQ(received(), "c");
  line->close();
}

}  // namespace
