// A caller never gets the sysop's powers, and a call never takes a terminal
// the BBS has: the real door as BBS software runs it, with every drop-file
// type naming port 0 (which some BBS software writes for a remote caller)
// and a real port, the caller on a pty that is the door's controlling
// terminal, on pipes and on a socket, typing every Alt key in both of a
// terminal's forms at every prompt. The call runs as any other, headless:
// no shell, no hot key, no status line or sysop's screen on the caller's
// line. And a terminal the door merely inherits (a BBS's console) is never
// written to or read from.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/dropfiles.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace {

using testpty::CallerLine;
using testpty::Options;
using testpty::Process;
using testsupport::callerSaw;
using testsupport::kAddQuestion;
using testsupport::kColourQuestion;
using testsupport::kPause;
using testsupport::kWait;
using testsupport::readFile;
using testsupport::slotText;
using testsupport::writeFile;

constexpr int kHanded = 5;  // the descriptor a DOOR32.SYS names for a socket

// Every Alt key of the sysop's keyboard as a terminal sends it: ESC and the
// key, and the key with the 8th (meta) bit set. None of it is an Enter.
std::string everyAltKey() {
  const std::string keys = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-=";
  std::string storm;
  for (char k : keys) storm += std::string("\x1b") + k;
  for (char k : keys) storm += static_cast<char>(static_cast<unsigned char>(k) | 0x80);
  return storm;
}

// And Ctrl-C, the attach's Ctrl-] and Ctrl-Z among them.
std::string everyAltKeyAndControls() { return everyAltKey() + "\x03\x1d\x1a"; }

// What the caller's line must never carry: the texts of the sysop's shell,
// chat and hang-up, the alternate screen and the status line's fields.
const char* const kSysopsTexts[] = {"shelled to DOS", "Type EXIT", "Sysop Chat", "Hanging Up",
                                    "\x1b[?1049h",     " min. ",    "Local Mode"};

struct Case {
  int type;  // index into everyDropFile: 0 DORINFO ... 8 DOOR32.SYS
  int port;
  CallerLine line;
};

std::string lineName(CallerLine line) {
  switch (line) {
    case CallerLine::pty: return "pty";
    case CallerLine::pipes: return "pipes";
    default: return "socket";
  }
}

std::string caseName(const Case& c) {
  return std::string(testsupport::everyDropFile("", 0)[static_cast<size_t>(c.type)].type) + "_port" +
         std::to_string(c.port) + "_" + lineName(c.line);
}
void PrintTo(const Case& c, std::ostream* os) { *os << caseName(c); }

std::vector<Case> everyCase() {
  std::vector<Case> cases;
  for (int type = 0; type < 9; ++type)
    for (int port : {0, 1})
      for (CallerLine line : {CallerLine::pty, CallerLine::pipes, CallerLine::socketpair})
        cases.push_back({type, port, line});
  return cases;
}

class AltKeysFromTheCaller : public testing::TestWithParam<Case> {
 protected:
  testsupport::TempDir dir;
  void SetUp() override { testsupport::writePicture(); }
};

TEST_P(AltKeysFromTheCaller, ReachNoSysopsKeyAndTheCallRunsHeadless) {
  const Case& c = GetParam();
  // A DOOR32.SYS on a socket hands it over on line 2, as WWIV (comm type 0)
  // and Magicka (comm type 2) do; else the caller is on standard input and output.
  const bool handed = c.type == 8 && c.line == CallerLine::socketpair;
  const testsupport::DropFile drop =
      testsupport::everyDropFile("Storm Caller", c.port, handed ? kHanded : -1)[static_cast<size_t>(c.type)];
  writeFile(drop.name, drop.bytes);
  // Port 0 is never a mapped device: the caller is on standard input and output.
  writeFile("quilbord.ports", "COM0=/nonexistent/tty0\n");

  Options o = testsupport::bbsCall(c.line);
  o.args = {drop.name};
  if (c.line == CallerLine::pty) {
    // As under BBS software: the caller's terminal, as handed over, is the
    // door's controlling terminal.
    o.callerControlling = true;
    o.callerRaw = false;
  }
  if (handed) o.callerDescriptor = kHanded;
  Process p(o);
  const std::string storm = everyAltKeyAndControls();

  ASSERT_TRUE(callerSaw(p, kAddQuestion, 1)) << p.sysopOutput();
  p.sendCaller(storm + "Y\r");
  ASSERT_TRUE(callerSaw(p, kColourQuestion, 1)) << p.callerOutput();
  p.sendCaller(storm + "\x1b" "c\r");  // Esc empties the field: colour C
  ASSERT_TRUE(callerSaw(p, "Enter your line: ", 1)) << p.callerOutput();
  p.sendCaller(storm + "\x1b" "storm line\r");
  ASSERT_TRUE(callerSaw(p, "Is that what you want to save? ", 1)) << p.callerOutput();
  p.sendCaller(storm + "Y\r");
  ASSERT_TRUE(callerSaw(p, kPause, 1)) << p.callerOutput();
  p.sendCaller(storm);  // its first key goes on; the rest reach the next question
  ASSERT_TRUE(callerSaw(p, kAddQuestion, 2)) << p.callerOutput();
  p.sendCaller(storm + "N\r");
  ASSERT_TRUE(callerSaw(p, kPause, 2)) << p.callerOutput();
  p.sendCaller(storm);
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 0);

  const std::string log = readFile("quilbord.log");
  EXPECT_NE(log.find("Line Saved."), std::string::npos) << log;
  EXPECT_NE(log.find("Debug: Program ended. Returned to BBS."), std::string::npos) << "the normal end\n" << log;
  EXPECT_EQ(slotText(readFile("quilbord.qwb"), 6).substr(0, 11), "storm line\x12");
  for (const char* text : kSysopsTexts)
    EXPECT_EQ(p.callerOutput().find(text), std::string::npos) << "the caller saw " << text;
  EXPECT_EQ(p.sysopOutput(), "") << "nothing on standard error";
}

INSTANTIATE_TEST_SUITE_P(EveryDropFileAndLine, AltKeysFromTheCaller, testing::ValuesIn(everyCase()),
                         [](const testing::TestParamInfo<Case>& info) { return caseName(info.param); });

// BBS software started in the foreground of a terminal (a sysop's tmux pane)
// hands that terminal to a socket door as its controlling terminal and
// standard error. The call leaves it alone: its modes stay, nothing is
// written to it, and what is typed there stays unread, Alt keys and all.
TEST(TheBbssTerminal, IsNeitherDrawnOnNorReadDuringACall) {
  testsupport::TempDir dir;
  testsupport::writePicture();
  writeFile("DOOR.SYS", testsupport::doorSys("Console Bystander"));
  Options o = testsupport::doorOnTerminal({"DOOR.SYS"});
  o.caller = CallerLine::socketpair;
  o.sysopEcho = false;  // so that all the terminal shows is the door's
  Process p(o);
  ASSERT_TRUE(callerSaw(p, kAddQuestion, 1)) << p.sysopOutput();
  // Not Ctrl-C or Ctrl-Z: the terminal itself would signal the door.
  const std::string typed = everyAltKey() + "Y\r";
  p.typeSysop(typed);
  p.sendCaller("Y\r");
  ASSERT_TRUE(callerSaw(p, kColourQuestion, 1)) << p.callerOutput();
  const termios during = p.sysopTermios();
  EXPECT_EQ(during.c_lflag, p.initialTermios().c_lflag) << "the terminal's modes are as the BBS left them";
  EXPECT_EQ(during.c_iflag, p.initialTermios().c_iflag);
  p.typeSysop("\x1bx\r");  // Alt-X, were it the sysop's
  p.sendCaller("\x1b\r");  // no line: Esc empties the colour field
  ASSERT_TRUE(callerSaw(p, "Enter your line: ", 1)) << p.callerOutput();
  p.sendCaller("\r");
  ASSERT_TRUE(callerSaw(p, kPause, 1)) << p.callerOutput();
  p.sendCaller(" ");
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 0);
  EXPECT_NE(readFile("quilbord.log").find("Program ended. Returned to BBS."), std::string::npos);

  EXPECT_EQ(p.sysopOutput(), "") << "nothing drawn on the terminal";
  std::string waiting = typed + "\x1bx\r";
  for (char& ch : waiting)
    if (ch == '\r') ch = '\n';  // the terminal's own translation, as the BBS left it
  EXPECT_EQ(p.unreadSysopInput(), waiting) << "every key typed there still waits, unread";
  EXPECT_TRUE(p.terminalRestored());
}

}  // namespace
