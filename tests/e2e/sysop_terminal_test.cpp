// The sysop's terminal under the real door in local mode: however the door
// ends, it is given back as it was (its modes, the normal screen, default
// colours and a visible cursor); a resize redraws what fits. A terminal that
// goes away ends the door in local mode, never a call, which takes no
// terminal of its own (and gives a caller's back as it was).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

using testpty::CallerLine;
using testpty::Options;
using testpty::Process;
using testsupport::doorOnTerminal;
using testsupport::kWait;
using testsupport::readFile;
using testsupport::writeFile;

constexpr char kQuestion[] = "add a line?";

// The last bytes after the last time the door took the screen leave it again.
bool screenGivenBack(const std::string& out) {
  const size_t took = out.rfind("\x1b[?1049h");
  const size_t left = out.rfind("\x1b[?1049l");
  const size_t shown = out.rfind("\x1b[?25h");
  const size_t plain = out.rfind("\x1b[0m");
  return took != std::string::npos && left != std::string::npos && left > took &&
         shown != std::string::npos && shown > took && plain != std::string::npos && plain > took;
}

struct Ending {
  const char* what;
  int signal;  // 0: the sysop types the keys below
  const char* keys;  // nullptr: declines and presses a key at the pause
  int code;
};

// A case shows as its name in test listings.
void PrintTo(const Ending& c, std::ostream* os) { *os << c.what; }

class SysopTerminal : public testing::TestWithParam<Ending> {
 protected:
  testsupport::TempDir dir;
  void SetUp() override { testsupport::writePicture(); }
};

TEST_P(SysopTerminal, IsRestoredInLocalMode) {
  const Ending& e = GetParam();
  Process p(doorOnTerminal());
  ASSERT_TRUE(p.waitSysopText(kQuestion, kWait)) << p.sysopOutput();
  if (e.signal != 0) {
    p.sendSignal(e.signal);
  } else if (e.keys) {
    p.typeSysop(e.keys);
  } else {
    p.typeSysop("\r");
    ASSERT_TRUE(p.waitSysopText("[Slap A Key]", kWait));
    p.typeSysop(" ");
  }
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, e.code);
  EXPECT_TRUE(p.terminalRestored());
  EXPECT_TRUE(screenGivenBack(p.sysopOutput()));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SysopTerminal,
    testing::Values(Ending{"normal_end", 0, nullptr, 0},
                    Ending{"sigterm", SIGTERM, nullptr, 128 + SIGTERM},
                    Ending{"sigint", SIGINT, nullptr, 128 + SIGINT},
                    // The terminal is raw: the door itself takes Ctrl-C as SIGINT.
                    Ending{"ctrl_c_at_the_keyboard", 0, "\x03", 128 + SIGINT},
                    Ending{"sighup_the_terminal_went_away", SIGHUP, nullptr, 128 + SIGHUP}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.what); });

TEST(SysopTerminalAfterAFatalError, IsRestoredBeforeTheReport) {
  testsupport::TempDir dir;  // no picture: the wall's first pass fails
  Process p(doorOnTerminal());
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_NE(end.code, 0);
  EXPECT_TRUE(p.terminalRestored());
  const std::string& out = p.sysopOutput();
  const size_t report = out.find("File not found");
  ASSERT_NE(report, std::string::npos) << out;
  EXPECT_TRUE(screenGivenBack(out.substr(0, report))) << "the report is on the normal screen";
}

// A call on a terminal the BBS hands over, the door started from a terminal
// of its own (the BBS's): the caller's terminal is given back as the door
// found it, and the other one was never taken at all.
TEST(CallersTerminal, SigtermDuringACallGivesItBackAndTheDoorsOwnTerminalWasNeverTaken) {
  testsupport::TempDir dir;
  testsupport::writePicture();
  writeFile("DOOR.SYS", testsupport::doorSys("Term Caller"));
  Options o = doorOnTerminal({"DOOR.SYS"});
  o.caller = CallerLine::pty;
  o.callerRaw = false;
  Process p(o);
  ASSERT_TRUE(p.waitCallerText(kQuestion, kWait)) << p.sysopOutput();
  p.sendSignal(SIGTERM);
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 128 + SIGTERM);
  const termios now = p.callerTermios(), was = p.initialCallerTermios();
  EXPECT_EQ(now.c_lflag, was.c_lflag);
  EXPECT_EQ(now.c_iflag, was.c_iflag);
  EXPECT_EQ(now.c_oflag, was.c_oflag);
  EXPECT_TRUE(p.terminalRestored());
  EXPECT_EQ(p.sysopOutput(), "") << "nothing drawn on the door's own terminal";
}

TEST(SysopTerminalDuringTheShell, SigtermEndsShellAndDoorAndGivesTheTerminalBack) {
  testsupport::TempDir dir;
  testsupport::writePicture();
  Process p(doorOnTerminal());
  ASSERT_TRUE(p.waitSysopText(kQuestion, kWait)) << p.sysopOutput();
  p.typeSysop("Y\r");  // to the colour question, where the hot keys work
  ASSERT_TRUE(p.waitSysopText("Choose a color", kWait)) << p.sysopOutput();
  p.typeSysop("\x1bj");  // Alt-J
  ASSERT_TRUE(p.waitSysopText("Sysop DOS Shell Function:", kWait)) << p.sysopOutput();
  p.typeSysop("echo SHELL-$((6*7))\r");
  ASSERT_TRUE(p.waitSysopText("SHELL-42", kWait)) << p.sysopOutput();
  p.sendSignal(SIGTERM);
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 128 + SIGTERM);
  EXPECT_TRUE(p.terminalRestored());
}

TEST(SysopScreen, ResizeRedrawsWhatFitsAndTheWholeScreenAgainAfter) {
  testsupport::TempDir dir;
  testsupport::writePicture();
  Process p(doorOnTerminal());
  auto shows = [&](int rows, int cols, int row, const std::string& text) {
    return p.waitSysop(
        [&](const std::string& out) {
          testpty::VtScreen screen(rows, cols);
          screen.feed(out);  // what was drawn for the old size is cleared by the redrawing
          return screen.row(row).find(text) != std::string::npos;
        },
        kWait);
  };
  ASSERT_TRUE(shows(25, 80, 25, "Local User")) << p.sysopOutput();
  ASSERT_TRUE(shows(25, 80, 18, "No")) << p.sysopOutput();

  // Drawn for 80x25, the screen would show the status line on row 20 and the
  // ends of the rows piled up in column 60: the redrawing shows neither.
  p.resizeSysop(20, 60);
  auto redrawn = [](const std::string& out) {
    testpty::VtScreen screen(20, 60);
    screen.feed(out);
    return screen.row(20).empty() && screen.text(3, 60, 1) == "\u2550";
  };
  ASSERT_TRUE(p.waitSysop(redrawn, kWait)) << p.sysopOutput();
  {
    testpty::VtScreen screen(20, 60);
    screen.feed(p.sysopOutput());
    EXPECT_EQ(screen.row(1), std::string(16, ' ') + "Quillboard v1.0 (c) 2006 Ferngate Developmen")
        << screen.dump();
    EXPECT_NE(screen.row(18).find("Ya wanna add a line? No"), std::string::npos) << screen.dump();
    EXPECT_EQ(screen.row(19), "");
  }

  p.resizeSysop(25, 80);
  const size_t before = p.sysopOutput().size();
  EXPECT_TRUE(p.waitSysop(
      [&](const std::string& out) {
        testpty::VtScreen screen;
        screen.feed(out);
        return out.size() > before && screen.row(25).find("Local User") != std::string::npos &&
               screen.text(3, 80, 1) == "\u2557";
      },
      kWait))
      << p.sysopOutput();
  p.sendSignal(SIGTERM);
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_TRUE(p.terminalRestored());
}

// The sysop's terminal goes away while no SIGHUP reaches the door (a parent
// that ignores it holds the session, as nohup or make would): the door sees
// the loss on the terminal itself.
class SysopTerminalLost : public testing::Test {
 protected:
  testsupport::TempDir dir;
  void SetUp() override { testsupport::writePicture(); }
};

TEST_F(SysopTerminalLost, InLocalModeEndsTheDoorAsAHangUpDoes) {
  Options o = doorOnTerminal();
  o.sessionLeader = false;
  Process p(o);
  ASSERT_TRUE(p.waitSysopText(kQuestion, kWait)) << p.sysopOutput();
  const auto start = std::chrono::steady_clock::now();
  p.closeSysop();
  const auto end = p.waitExit(kWait);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timedOut ? ", still running" : "");
  EXPECT_EQ(end.code, 128 + SIGHUP);
  EXPECT_LT(ms, 3000);
}

// During a call the door's terminal is the BBS's, not the sysop's: it going
// away ends nothing.
TEST_F(SysopTerminalLost, DuringACallTheDoorsOwnTerminalGoingAwayEndsNothing) {
  writeFile("DOOR.SYS", testsupport::doorSys("Still Here"));
  Options o = doorOnTerminal({"DOOR.SYS"});
  o.caller = CallerLine::socketpair;
  o.sessionLeader = false;
  Process p(o);
  ASSERT_TRUE(p.waitCallerText(kQuestion, kWait)) << p.sysopOutput();
  p.closeSysop();
  ASSERT_NO_FATAL_FAILURE(testsupport::declineAndLeave(p));
  const std::string log = readFile("quilbord.log");
  EXPECT_NE(log.find("Program ended. Returned to BBS."), std::string::npos) << log;
}

}  // namespace
