// The caller's line of the real door on a terminal: bytes both ways, the
// terminal raw for the call and as it was afterwards; the same on a serial
// device named in the ports file.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace {

using testpty::CallerLine;
using testpty::Options;
using testpty::Process;
using testsupport::doorOnTerminal;
using testsupport::doorSys;
using testsupport::kAddQuestion;
using testsupport::kPause;
using testsupport::kWait;
using testsupport::writeFile;

bool isRaw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_oflag & OPOST) == 0 &&
         (t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON)) == 0 && (t.c_cflag & CSIZE) == CS8 &&
         t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

class Line : public testing::Test {
 protected:
  testsupport::TempDir dir;
  void SetUp() override { testsupport::writePicture(); }

};

TEST_F(Line, CallerOnATerminalIsRawForTheCallAndRestoredAfter) {
  writeFile("DOOR.SYS", doorSys("Ann Caller", "COM1"));
  Options o = doorOnTerminal({"DOOR.SYS"});
  o.caller = CallerLine::pty;
  o.callerRaw = false;  // as a BBS hands its terminal over: echo, lines, CR to LF
  Process p(o);
  ASSERT_TRUE(p.waitCallerText(kAddQuestion, kWait)) << p.sysopOutput();
  EXPECT_TRUE(isRaw(p.callerTermios()));
  EXPECT_FALSE(isRaw(p.initialCallerTermios()));
  // Each key arrives at once, not held back for a line; the output is not
  // translated (no CR put before the door's own CR LF).
  p.sendCaller("y");
  ASSERT_TRUE(p.waitCallerText("Yes", kWait)) << p.callerOutput();
  p.sendCaller("n");
  ASSERT_TRUE(p.waitCallerText("Yes\b \b\b \b\b \bNo ", kWait)) << p.callerOutput();
  p.sendCaller("\r");
  ASSERT_TRUE(p.waitCallerText(kPause, kWait)) << p.callerOutput();
  EXPECT_EQ(p.callerOutput().find("\r\r\n"), std::string::npos);
  p.sendCaller(" ");
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_TRUE(sameModes(p.callerTermios(), p.initialCallerTermios()));
  EXPECT_TRUE(p.terminalRestored()) << "the sysop's terminal";
}

TEST_F(Line, SerialDeviceFromThePortsFileIsSetUpAndGivenBack) {
  // A pseudo-terminal stands in for the modem's device; its modem status
  // cannot be read, so the carrier is taken from hang-ups alone.
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  writeFile("quilbord.ports", "# test line\nCOM2=" + std::string(ttyname(slave)) + " speed=19200\n");
  writeFile("DOOR.SYS", doorSys("Ann Caller", "COM2"));
  Process p(doorOnTerminal({"DOOR.SYS"}));

  std::string seen;
  auto readUntil = [&](const std::string& text) {
    for (int i = 0; i < kWait / 20 && seen.find(text) == std::string::npos && p.running(); ++i) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 20) > 0) {
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) seen.append(buf, static_cast<size_t>(n));
      }
      p.pump();
    }
    return seen.find(text) != std::string::npos;
  };
  ASSERT_TRUE(readUntil(kAddQuestion)) << p.sysopOutput();
  termios during{};
  tcgetattr(slave, &during);
  EXPECT_TRUE(isRaw(during));
  EXPECT_TRUE(during.c_cflag & CLOCAL);
  EXPECT_FALSE(during.c_cflag & (PARENB | CSTOPB | HUPCL));
  EXPECT_EQ(cfgetospeed(&during), B19200);
  ASSERT_EQ(write(master, "\r", 1), 1);
  ASSERT_TRUE(readUntil(kPause)) << seen;
  ASSERT_EQ(write(master, " ", 1), 1);
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << p.sysopOutput();
  EXPECT_EQ(end.code, 0);
  termios after{};
  tcgetattr(slave, &after);
  before.c_cflag &= ~static_cast<tcflag_t>(HUPCL);  // the door never arms a hang-up on close
  EXPECT_TRUE(sameModes(after, before));
  EXPECT_TRUE(p.terminalRestored());
  close(master);
  close(slave);
}

}  // namespace
