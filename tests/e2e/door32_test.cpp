// A BBS hands the caller over in DOOR32.SYS: the real door with its standard
// input and output on /dev/null and the caller on a socket it inherits as
// descriptor 5. With telnet on that socket the door takes the caller's
// telnet out and doubles its 255s; the BBS's end is still usable after the
// door; a reset connection is a lost carrier.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace {

using testpty::CallerLine;
using testpty::Options;
using testpty::Process;
using testsupport::callerSaw;
using testsupport::countOf;
using testsupport::kAddQuestion;
using testsupport::kDoor;
using testsupport::kPause;
using testsupport::kWait;
using testsupport::readFile;
using testsupport::slotText;
using testsupport::writeFile;
using namespace std::string_literals;

constexpr int kHanded = 5;       // the descriptor the drop file names
// The lost-carrier notice stays up for 18 ticks (about a second); the rest
// is a margin for a loaded machine.
constexpr int kLostCarrierMs = 2500;

// A DOOR32.SYS with CR LF line ends, as Magicka and ENiGMA write it.
std::string door32Sys(const std::string& software, int handle = kHanded, int commType = 2) {
  return std::to_string(commType) + "\r\n" + std::to_string(handle) + "\r\n38400\r\n" + software +
         "\r\n7\r\nAnn Caller\r\nann\r\n20\r\n30\r\n1\r\n2\r\n";
}

class Door32 : public testing::Test {
 protected:
  testsupport::TempDir dir;
  void SetUp() override { testsupport::writePicture(); }

  Options handedOver(CallerLine line = CallerLine::socketpair) {
    Options o = testsupport::bbsCall(line);
    o.args = {"door32.sys"};
    o.callerDescriptor = kHanded;
    return o;
  }
};

// Reads what arrives on fd until it holds needle; false after the time-out.
bool readUntil(int fd, std::string& into, const std::string& needle) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
  while (into.find(needle) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    into.append(buf, static_cast<size_t>(n));
  }
  return true;
}

TEST_F(Door32, ACallerOnATelnetSocketSavesALineAndTheBbsKeepsTheSocket) {
  writeFile("door32.sys", door32Sys("MagickaBBS v0.12alpha"));
  Process p(handedOver());
  ASSERT_TRUE(callerSaw(p, kAddQuestion, 1)) << p.sysopOutput();
  EXPECT_NE(p.callerOutput().find("Welcome to Quillboard!"), std::string::npos);

  // CR NUL is Enter and CR LF too; the typed line carries commands, a
  // window size and a refused option in its middle.
  p.sendCaller("Y\r\0"s);
  ASSERT_TRUE(callerSaw(p, "Choose a color (1-F): ", 1));
  p.sendCaller("c\r\n");
  ASSERT_TRUE(callerSaw(p, "Enter your line: ", 1));
  p.sendCaller("hel\xff\xf1lo \xff\xfa\x1f\x00\x84\x00\x2e\xff\xf0wa"s);
  p.sendCaller("\xff\xfd\x01\xff\xfd\x05l\xff"s);  // DO ECHO (agreed), DO STATUS, an IAC cut here ...
  p.sendCaller("\xf9l\r\0"s);                       // ... and its GA in the next read
  ASSERT_TRUE(callerSaw(p, "Is that what you want to save? ", 1)) << p.callerOutput();
  p.sendCaller("\r\n");
  ASSERT_TRUE(callerSaw(p, kPause, 1));
  EXPECT_EQ(countOf(p.callerOutput(), "\xff\xfc\x05"), 1) << "DO STATUS refused with WONT STATUS";
  EXPECT_EQ(p.callerOutput().find("\xff\xfc\x01"), std::string::npos) << "DO ECHO taken in silence";
  p.sendCaller(" ");
  ASSERT_TRUE(callerSaw(p, kAddQuestion, 2));
  EXPECT_NE(p.callerOutput().find("Ann Caller Said:"), std::string::npos);
  p.sendCaller("\r\0"s);  // Enter at the preset No
  ASSERT_TRUE(callerSaw(p, kPause, 2));
  p.sendCaller(" ");
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << p.sysopOutput();
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(slotText(readFile("quilbord.qwb"), 6), "hello wall\x12" "Ann Caller\x14" "12");
  EXPECT_EQ(p.sysopOutput(), "") << "nothing on standard error";

  // The BBS's copy of the socket works both ways after the door, and the
  // door left it blocking as it found it.
  const int bbs = p.handedCopy();
  EXPECT_EQ(fcntl(bbs, F_GETFL) & O_NONBLOCK, 0);
  ASSERT_EQ(write(bbs, "back at the BBS", 15), 15);
  ASSERT_TRUE(p.waitCallerText("back at the BBS", kWait));
  p.sendCaller("menu choice");
  std::string atBbs;
  EXPECT_TRUE(readUntil(bbs, atBbs, "menu choice")) << atBbs;
}

TEST_F(Door32, APictureByte255IsDoubledOnlyWhenTheSocketCarriesTelnet) {
  const struct {
    const char* what;
    std::string software, portsFile;
    bool doubled;
  } cases[] = {
      {"telnet by default", "MagickaBBS v0.12alpha", "", true},
      {"Synchronet's socket carries plain bytes", "Synchronet 3.20a-Linux", "", false},
      {"the ports file says raw", "MagickaBBS v0.12alpha", "SOCKET=RAW\n", false},
      {"the ports file says telnet", "Synchronet 3.20a-Linux", "SOCKET=TELNET\n", true},
  };
  writeFile("qugrn.ans", "\x1b[0mA\xff" "B\r\n");
  for (const auto& c : cases) {
    writeFile("door32.sys", door32Sys(c.software));
    std::filesystem::remove("quilbord.ports");
    if (!c.portsFile.empty()) writeFile("quilbord.ports", c.portsFile);
    Process p(handedOver());
    ASSERT_TRUE(p.waitCallerText(kAddQuestion, kWait)) << c.what << "\n" << p.sysopOutput();
    EXPECT_EQ(p.callerOutput().find("A\xff\xff" "B") != std::string::npos, c.doubled) << c.what;
    EXPECT_EQ(p.callerOutput().find("A\xff" "B") != std::string::npos, !c.doubled) << c.what;
    p.closeCaller();
    const auto end = p.waitExit(kWait);
    EXPECT_TRUE(end.exited && end.code == 0) << c.what;
  }
}

TEST_F(Door32, AResetConnectionIsALostCarrier) {
  writeFile("door32.sys", door32Sys("MagickaBBS v0.12alpha"));
  Process p(handedOver(CallerLine::tcp));
  ASSERT_TRUE(p.waitCallerText(kAddQuestion, kWait)) << p.sysopOutput();
  const auto start = std::chrono::steady_clock::now();
  p.resetCaller();
  const auto end = p.waitExit(kWait);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 0);
  EXPECT_LT(ms, kLostCarrierMs);
  EXPECT_EQ(readFile("quilbord.log").find("Program ended"), std::string::npos) << "the carrier-loss path";
}

// Whether descriptor fd of process pid is closed on exec, from its fdinfo.
bool closedOnExec(pid_t pid, int fd) {
  const std::string info = readFile("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  const size_t at = info.find("flags:");
  if (at == std::string::npos) return false;
  return (std::stoul(info.substr(at + 6), nullptr, 8) & O_CLOEXEC) != 0;
}

// WWIV's socket chain (Exec Mode Normal): comm type 0 for every caller, the
// caller's raw telnet socket on line 2 (descriptor 4), the time left in
// seconds on line 9, LF line ends; standard input /dev/null; its listening
// socket, a lock file and a pipe inherited beside. A whole call with telnet
// and 49 minutes left, and none of those descriptors would pass to a program
// the door started.
TEST_F(Door32, AWwivSocketChainGivesAWholeCallWithTelnetAndItsSecondsAsMinutes) {
  constexpr int kWwivSocket = 4;
  writeFile("door32.sys", "0\n4\n38400\nWWIV 5.9.0\n1\nAnn Caller\nann\n100\n2940\n1\n1\n");
  writeFile("qugrn.ans", "\x1b[0mA\xff" "B\r\n");
  Options o = handedOver();
  o.callerDescriptor = kWwivSocket;
  o.strayDescriptors = true;
  Process p(o);
  ASSERT_TRUE(callerSaw(p, kAddQuestion, 1)) << p.sysopOutput();
  EXPECT_NE(p.callerOutput().find("A\xff\xff" "B"), std::string::npos) << "telnet: a 255 is doubled";

  Options calls;
  calls.program = kDoor;
  calls.args = {"--calls"};
  calls.sysopTerminal = false;
  Process list(calls);
  ASSERT_EQ(list.waitExit(kWait).code, 0);
  EXPECT_NE(list.sysopOutput().find("Ann Caller"), std::string::npos) << list.sysopOutput();
  EXPECT_NE(list.sysopOutput().find(" 49 min"), std::string::npos) << list.sysopOutput();
  for (int fd : testpty::kStrayDescriptors) EXPECT_TRUE(closedOnExec(p.pid(), fd)) << "descriptor " << fd;
  EXPECT_TRUE(closedOnExec(p.pid(), kWwivSocket)) << "the caller's socket";

  p.sendCaller("Y\r\0"s);
  ASSERT_TRUE(callerSaw(p, "Choose a color (1-F): ", 1));
  p.sendCaller("c\r\n");
  ASSERT_TRUE(callerSaw(p, "Enter your line: ", 1));
  p.sendCaller("wwiv\xff\xf1 l\xff\xfd\x05ine\r\0"s);  // a NOP and a DO STATUS in the line
  ASSERT_TRUE(callerSaw(p, "Is that what you want to save? ", 1)) << p.callerOutput();
  p.sendCaller("\r\0"s);
  ASSERT_TRUE(callerSaw(p, kPause, 1));
  EXPECT_EQ(countOf(p.callerOutput(), "\xff\xfc\x05"), 1) << "DO STATUS refused";
  p.sendCaller(" ");
  ASSERT_TRUE(callerSaw(p, kAddQuestion, 2));
  p.sendCaller("\r\0"s);
  ASSERT_TRUE(callerSaw(p, kPause, 2));
  p.sendCaller(" ");
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << p.sysopOutput();
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(slotText(readFile("quilbord.qwb"), 6), "wwiv line\x12" "Ann Caller\x14" "12");
  EXPECT_NE(readFile("quilbord.log").find("Program ended. Returned to BBS."), std::string::npos);
  EXPECT_EQ(p.sysopOutput(), "") << "nothing on standard error";
}

TEST_F(Door32, NoDescriptorToUseLeavesTheCallerOnStandardInputAndOutput) {
  // ENiGMA's -1, Mystic's 1 (standard output), and a descriptor the door does not have.
  for (const int handle : {-1, 1, 9}) {
    writeFile("door32.sys", door32Sys("Fern Gate", handle));
    Options o = handedOver();
    o.callerDescriptor = -1;  // the caller on standard input and output
    Process p(o);
    ASSERT_TRUE(p.waitCallerText(kAddQuestion, kWait)) << handle << "\n" << p.sysopOutput();
    p.sendCaller("\r");
    ASSERT_TRUE(p.waitCallerText(kPause, kWait)) << handle;
    p.sendCaller(" ");
    const auto end = p.waitExit(kWait);
    EXPECT_TRUE(end.exited && end.code == 0) << handle;
    EXPECT_EQ(p.sysopOutput(), "") << handle;
  }
}

}  // namespace
