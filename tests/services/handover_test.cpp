// Which line a DOOR32.SYS handle puts the caller on, and whether telnet runs
// on it: a socket or terminal it names, else standard input and output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "services/linux_handover.h"

namespace {

using services::HandedLine;
using services::LineSettings;
using services::linuxmachine::CallerLine;
using services::linuxmachine::inspectHanded;
using services::linuxmachine::openHanded;
using services::linuxmachine::SocketTelnet;

// What standard error received while f ran.
template <typename F>
std::string standardErrorOf(F f) {
  int pipeFds[2];
  // Nobody drains the pipe until f has returned, so both ends are non-blocking: a write to a full
  // pipe fails instead of hanging the test.
  EXPECT_EQ(pipe2(pipeFds, O_NONBLOCK), 0);
  const int saved = dup(STDERR_FILENO);
  dup2(pipeFds[1], STDERR_FILENO);
  f();
  // Descriptor 2 is put back before anything is checked, so that later test output reaches the
  // real standard error again.
  dup2(saved, STDERR_FILENO);
  close(saved);
  // The last write end held here must go before the read, which then finds the end of the data if
  // f wrote nothing.
  close(pipeFds[1]);
  char buf[512];
  const ssize_t n = read(pipeFds[0], buf, sizeof buf);
  close(pipeFds[0]);
  // Both an empty pipe (0) and a failed read (-1) come back as an empty string.
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// TearDown also runs when an ASSERT leaves a test early. Tests that closed the line themselves
// close it a second time here, so close() must accept a line that is already closed.
class Handover : public testing::Test {
 protected:
  void TearDown() override { line.close(); }
  CallerLine line;
};

TEST_F(Handover, ASocketCarriesTelnetAsTheDropFileGuessedUnlessThePortsFileSays) {
  int sv[2];
  // The close-on-exec flag set here is what the fcntl check in the loop looks for.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  // The word beats the guess in both directions, and unsaid falls back to the guess: true with raw
  // gives no telnet, false with telnet gives it.
  const struct {
    bool guess;
    SocketTelnet word;
    bool telnet;
  } cases[] = {
      {true, SocketTelnet::unsaid, true},   {false, SocketTelnet::unsaid, false},
      {true, SocketTelnet::raw, false},     {false, SocketTelnet::telnet, true},
  };
  for (const auto& c : cases) {
    openHanded(line, inspectHanded(HandedLine{sv[1], false, c.guess}), LineSettings{}, c.word);
    EXPECT_EQ(line.in.original, sv[1]);
    EXPECT_EQ(line.out.original, sv[1]);
    EXPECT_EQ(line.telnetFilter.has_value(), c.telnet);
    EXPECT_EQ(line.doubleIac, c.telnet) << "telnet doubles the 255s it sends";
    EXPECT_FALSE(line.onStandardOutput());
    EXPECT_FALSE(line.serial);
    line.close();
    EXPECT_FALSE(line.telnetFilter.has_value());
    EXPECT_FALSE(line.doubleIac);
    // F_GETFD gives -1 for a closed descriptor, so this one comparison shows both that sv[1] is
    // still open for the next row and that its flag survived.
    EXPECT_EQ(fcntl(sv[1], F_GETFD), FD_CLOEXEC) << "never closed by the door, kept from its shell";
  }
  close(sv[0]);
  close(sv[1]);
}

TEST_F(Handover, ATerminalNeverGetsTelnetAndIsASerialLineForCommType1) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // The guess and the ports file's word both ask for telnet here, and the terminal must override
  // the two of them. Only the serial flag changes between the passes.
  for (const bool serial : {false, true}) {
    openHanded(line, inspectHanded(HandedLine{slave, serial, true}), LineSettings{}, SocketTelnet::telnet);
    EXPECT_EQ(line.in.original, slave);
    EXPECT_FALSE(line.telnetFilter.has_value());
    EXPECT_FALSE(line.doubleIac);
    EXPECT_EQ(line.serial, serial);
    EXPECT_FALSE(line.watchCarrierDetect) << "a pty has no modem lines";
    line.close();
  }
  close(master);
  close(slave);
}

TEST_F(Handover, NoUsableDescriptorLeavesTheCallerOnStandardInputAndOutput) {
  // mkstemp writes the real name over the X's, so this has to be a writable array.
  char name[] = "/tmp/quill-handover-XXXXXX";
  const int file = mkstemp(name);
  ASSERT_GE(file, 0);
  // The open descriptor keeps the file alive without its name, and nothing stays in /tmp even if a
  // later assertion ends the test.
  unlink(name);
  const int closed = 999;  // far above what the test has open
  ASSERT_LT(fcntl(closed, F_GETFD), 0);
  // Only the plain file earns a message. Descriptors -1, 1 and 999 lead to standard input and
  // output silently.
  const struct {
    const char* what;
    int handle;
    bool said;
  } cases[] = {
      {"none", -1, false},
      {"standard output", STDOUT_FILENO, false},
      {"not open", closed, false},
      {"a plain file", file, true},
  };
  for (const auto& c : cases) {
    const std::string said = standardErrorOf(
        [&] { openHanded(line, inspectHanded(HandedLine{c.handle, false, true}), LineSettings{}, SocketTelnet::unsaid); });
    EXPECT_EQ(line.in.original, STDIN_FILENO) << c.what;
    EXPECT_EQ(line.out.original, STDOUT_FILENO) << c.what;
    EXPECT_FALSE(line.telnetFilter.has_value()) << c.what;
    EXPECT_FALSE(line.doubleIac) << c.what << ": the ports file's STDIO word decides";
    EXPECT_TRUE(line.onStandardOutput()) << c.what;
    if (c.said)
      EXPECT_EQ(said, "Quillboard: descriptor " + std::to_string(file) +
                          " from the drop file is neither a socket nor a terminal;"
                          " the caller is taken on standard input and output\n");
    else
      EXPECT_EQ(said, "") << c.what;
    line.close();
  }
  close(file);
}

// Comm type 0 (WWIV writes it for every caller): only a socket on line 2 is
// the caller's line, with telnet; anything else there is no line of the
// caller's and leaves it on standard input and output, without a word.
TEST_F(Handover, CommType0TakesOnlyASocket) {
  int sv[2], master, slave;
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[] = "/tmp/quill-handover-XXXXXX";
  const int file = mkstemp(name);
  ASSERT_GE(file, 0);
  unlink(name);
  const struct {
    const char* what;
    int handle;
    bool taken;
  } cases[] = {{"a socket", sv[1], true}, {"a terminal", slave, false}, {"a plain file", file, false}};
  for (const auto& c : cases) {
    HandedLine handed{c.handle, false, true};
    // With this set, a terminal is refused although the test above accepts one, and the plain file
    // that drew a message there is passed over in silence.
    handed.socketOnly = true;
    const std::string said = standardErrorOf(
        [&] { openHanded(line, inspectHanded(handed), LineSettings{}, SocketTelnet::unsaid); });
    EXPECT_EQ(line.in.original, c.taken ? c.handle : STDIN_FILENO) << c.what;
    EXPECT_EQ(line.telnetFilter.has_value(), c.taken) << c.what;
    EXPECT_EQ(said, "") << c.what;
    line.close();
  }
  for (int fd : {sv[0], sv[1], master, slave, file}) close(fd);
}

TEST_F(Handover, ANumberThatWasFreeWhenHandedOverIsNotTakenOnceTheDoorOpensIt) {
  const int handle = 998;
  ASSERT_LT(fcntl(handle, F_GETFD), 0);
  // The descriptor is inspected while 998 is still closed, and openHanded must go by that result.
  // If it looked at the number again, it would find the socket put there below and start telnet on
  // it.
  const auto handed = inspectHanded(HandedLine{handle, false, true});
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ASSERT_EQ(dup2(sv[1], handle), handle);  // a socket of the door's own gets the number
  openHanded(line, handed, LineSettings{}, SocketTelnet::unsaid);
  EXPECT_EQ(line.in.original, STDIN_FILENO);
  EXPECT_FALSE(line.telnetFilter.has_value());
  line.close();
  // After dup2, handle and sv[1] are two descriptors for the same socket, and each needs its own
  // close.
  for (int fd : {handle, sv[0], sv[1]}) close(fd);
}

}  // namespace
