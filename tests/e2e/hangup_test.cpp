// The caller goes away: the other side closes the line, or the BBS sends
// SIGHUP. The real door takes its carrier-loss path and returns code 0 at
// once. Under BBS software the caller's terminal is the door's controlling
// terminal: then there is no sysop's terminal, and the caller's bytes never
// act as the sysop's keys.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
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
using testsupport::doorSys;
using testsupport::kAddQuestion;
using testsupport::kWait;
using testsupport::readFile;
using testsupport::writeFile;

constexpr int kPromptMs = 3000;  // the notice's pause of about a second, and a margin for a slow machine

std::string logText() { return readFile("quilbord.log"); }

struct Way {
  const char* what;
  CallerLine line;
  bool controlling;  // the caller's pty is the controlling terminal
  bool bySignal;     // SIGHUP instead of closing the line
};

// A case shows as its name in test listings.
void PrintTo(const Way& c, std::ostream* os) { *os << c.what; }

// A door directory with the picture and a DOOR.SYS of the caller named, and
// the call on the case's line.
class HangupCall : public testing::TestWithParam<Way> {
 protected:
  explicit HangupCall(const char* caller) : caller_(caller) {}
  testsupport::TempDir dir;
  void SetUp() override {
    testsupport::writePicture();
    writeFile("DOOR.SYS", doorSys(caller_));
  }
  static Options options(const Way& w) {
    Options o = testsupport::bbsCall(w.line);
    o.callerControlling = w.controlling;
    return o;
  }
  // The door ended by itself with code 0 within kPromptMs of start.
  static void endsPromptly(Process& p, std::chrono::steady_clock::time_point start) {
    const auto end = p.waitExit(kWait);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(end.exited) << "signal " << end.signal << "\n" << p.sysopOutput();
    EXPECT_EQ(end.code, 0);
    EXPECT_LT(ms, kPromptMs);
  }

 private:
  const char* caller_;
};

class Hangup : public HangupCall {
 protected:
  Hangup() : HangupCall("Hang Upper") {}
};

TEST_P(Hangup, DoorEndsPromptlyWithCodeZero) {
  const Way& w = GetParam();
  Process p(options(w));
  ASSERT_TRUE(p.waitCallerText(kAddQuestion, kWait)) << p.sysopOutput();

  const auto start = std::chrono::steady_clock::now();
  if (w.bySignal)
    p.sendSignal(SIGHUP);
  else
    p.closeCaller();
  ASSERT_NO_FATAL_FAILURE(endsPromptly(p, start));
  // The carrier-loss path, not the normal end.
  EXPECT_EQ(logText().find("Program ended"), std::string::npos) << logText();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Hangup,
    testing::Values(Way{"socket_closed", CallerLine::socketpair, false, false},
                    Way{"pipes_closed", CallerLine::pipes, false, false},
                    Way{"terminal_closed", CallerLine::pty, false, false},
                    Way{"controlling_terminal_closed", CallerLine::pty, true, false},
                    Way{"sighup_on_a_socket", CallerLine::socketpair, false, true},
                    Way{"sighup_on_a_terminal", CallerLine::pty, true, true}),
    [](const testing::TestParamInfo<Way>& info) { return std::string(info.param.what); });

// The caller hung up before the door started (a BBS slow to start its
// door): the door sees it as it opens the line and ends as for any lost
// carrier, within its usual pause, before it has logged the call, built a
// wall or created a file.
class HangupBeforeTheStart : public HangupCall {
 protected:
  HangupBeforeTheStart() : HangupCall("Gone Already") {}
};

TEST_P(HangupBeforeTheStart, EndsTheCallWithinAboutASecondWithNothingCreated) {
  Options o = options(GetParam());
  o.callerGoneAtStart = true;
  const auto start = std::chrono::steady_clock::now();
  Process p(o);
  ASSERT_NO_FATAL_FAILURE(endsPromptly(p, start));
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"DOOR.SYS", "qugrn.ans"}));
  EXPECT_EQ(p.sysopOutput(), "") << "nothing on standard error";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HangupBeforeTheStart,
    testing::Values(Way{"socket", CallerLine::socketpair, false, false}, Way{"pipes", CallerLine::pipes, false, false},
                    Way{"terminal", CallerLine::pty, false, false},
                    Way{"controlling_terminal", CallerLine::pty, true, false}),
    [](const testing::TestParamInfo<Way>& info) { return std::string(info.param.what); });

TEST(Headless, CallerOnTheControllingTerminalHasNoHotKeys) {
  testsupport::TempDir dir;
  testsupport::writePicture();
  writeFile("DOOR.SYS", doorSys("Hang Upper"));
  Options o = testsupport::bbsCall(CallerLine::pty);
  o.callerControlling = true;
  Process p(o);
  ASSERT_TRUE(p.waitCallerText(kAddQuestion, kWait)) << p.sysopOutput();
  // Alt-X and Alt-H as a terminal sends them: to the door they are the
  // caller's bytes ESC x and ESC h, never the sysop's hang-up or exit.
  p.sendCaller("\x1bx\x1bh");
  p.sendCaller("y");
  ASSERT_TRUE(p.waitCallerText("Yes", kWait)) << p.callerOutput();
  EXPECT_TRUE(p.running());
  p.sendCaller("\r");
  ASSERT_TRUE(p.waitCallerText("Choose a color", kWait)) << p.callerOutput();
  // Nothing was drawn for a sysop: no alternate screen anywhere.
  EXPECT_EQ(p.sysopOutput().find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(p.callerOutput().find("\x1b[?1049h"), std::string::npos);
  p.closeCaller();
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
}

}  // namespace
