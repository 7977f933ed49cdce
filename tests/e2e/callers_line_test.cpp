// The caller's line at full speed, with the real door as a BBS starts it
// (headless, the caller on standard input and output), on a pipe pair, a
// pseudo-terminal and a socket pair: a pasted line, an Enter after a flood, a
// hang-up behind a flood, a peer that never reads, and a caller gone while
// the door sends a picture that never ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/callerlines.h"
#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace {

using testpty::Options;
using testpty::Process;
using testsupport::countOf;
using testsupport::kAddQuestion;
using testsupport::kPause;
using testsupport::kWait;
using testsupport::readFile;
using testsupport::writeFile;

constexpr char kLineEditor[] = "Enter your line:";
constexpr char kSaveQuestion[] = "Is that what you want to save?";
constexpr int kFloodWait = 60000;  // a flood through a build with the sanitizers
constexpr int kPromptMs = 3000;    // the notice's pause of about a second, and a margin for a slow machine
constexpr size_t kFlood = 1 << 20;
const std::string kPasted =
    "The quick brown fox jumps over the lazy dog, then naps by the BBS for a while.";

using Clock = std::chrono::steady_clock;
int64_t msSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

class CallersLine : public testing::TestWithParam<testsupport::LineKind> {
 protected:
  testsupport::TempDir dir;
  void SetUp() override {
    testsupport::writePicture();
    writeFile("DOOR.SYS", testsupport::doorSys("Fast Typer"));
  }
  Options options() const { return testsupport::bbsCall(GetParam().line); }
  // Text that arrives after `from` bytes of the caller's output.
  static bool waitAfter(Process& p, const std::string& text, size_t from, int ms = kWait) {
    return p.waitCaller([&](const std::string& out) { return out.find(text, from) != std::string::npos; },
                        ms);
  }
  static void reachLineEditor(Process& p) {
    ASSERT_TRUE(p.waitCallerText(kAddQuestion, kWait)) << p.sysopOutput();
    p.sendCaller("y\r");
    ASSERT_TRUE(p.waitCallerText("Choose a color", kWait)) << p.callerOutput();
    p.sendCaller("c\r");
    ASSERT_TRUE(p.waitCallerText(kLineEditor, kWait)) << p.callerOutput();
  }
  static void expectCarrierLossEnd(Process& p, Clock::time_point since) {
    const auto end = p.waitExit(kWait);
    const int64_t ms = msSince(since);
    ASSERT_TRUE(end.exited) << "signal " << end.signal << "\n" << p.sysopOutput();
    EXPECT_EQ(end.code, 0);
    EXPECT_LT(ms, kPromptMs);
    EXPECT_EQ(readFile("quilbord.log").find("Program ended"), std::string::npos) << "not the normal end";
  }
};

TEST_P(CallersLine, APastedLineIsEchoedWholeAndSaved) {
  Process p(options());
  reachLineEditor(p);
  const size_t from = p.callerOutput().size();
  p.sendCaller(kPasted);
  ASSERT_TRUE(waitAfter(p, kPasted, from)) << p.callerOutput().substr(from);
  p.sendCaller("\r");
  ASSERT_TRUE(waitAfter(p, kSaveQuestion, from)) << p.callerOutput().substr(from);
  p.sendCaller("\r");  // Yes is the preset answer
  ASSERT_TRUE(waitAfter(p, kPause, from));
  p.sendCaller(" ");
  const size_t again = p.callerOutput().size();
  ASSERT_TRUE(waitAfter(p, kAddQuestion, again)) << "the wall again";
  p.sendCaller("\r");  // and no second line
  ASSERT_TRUE(waitAfter(p, kPause, again));
  p.sendCaller(" ");
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_NE(readFile("quilbord.qwb").find(kPasted), std::string::npos);
}

// The field takes its 78 characters and the rest of the flood goes by
// unseen; the Enter behind it finishes the line.
TEST_P(CallersLine, AnEnterAfterAFloodIsAnswered) {
  Process p(options());
  reachLineEditor(p);
  const size_t from = p.callerOutput().size();
  p.sendCaller(std::string(kFlood, 'x') + "\r");
  ASSERT_TRUE(waitAfter(p, kSaveQuestion, from, kFloodWait)) << p.callerOutput().substr(from, 400);
  const std::string echo = p.callerOutput().substr(from, p.callerOutput().find(kSaveQuestion, from) - from);
  EXPECT_NE(echo.find(std::string(78, 'x')), std::string::npos);
  EXPECT_EQ(echo.find(std::string(79, 'x')), std::string::npos);
}

TEST_P(CallersLine, AHangUpBehindAFloodEndsTheCallAtOnce) {
  Process p(options());
  ASSERT_TRUE(p.waitCallerText(kAddQuestion, kWait)) << p.sysopOutput();
  p.sendCaller(std::string(kFlood, 'x'));  // the yes/no question ignores them all
  const auto closed = Clock::now();
  p.closeCaller();
  expectCarrierLossEnd(p, closed);
}

// The time limit of a one-minute call ends it while the door is stuck in the
// middle of a picture the line never takes.
TEST_P(CallersLine, APeerThatNeverReadsIsEndedByTheTimeLimit) {
  std::string picture;
  const std::string shipped = readFile("qugrn.ans");
  while (picture.size() < (4u << 20)) picture += shipped.substr(0, shipped.find('\x1a'));
  writeFile("qugrn.ans", picture);
  std::string dropFile = testsupport::doorSys("Slow Reader");
  const std::string minutes = "\r\n30\r\nGR\r\n";
  dropFile.replace(dropFile.find(minutes), minutes.size(), "\r\n1\r\nGR\r\n");
  writeFile("DOOR.SYS", dropFile);
  const auto start = Clock::now();
  Process p(options());
  p.holdCaller();
  const auto end = p.waitExit(100000);
  const int64_t ms = msSince(start);
  ASSERT_TRUE(end.exited) << "signal " << end.signal << "\n" << p.sysopOutput();
  EXPECT_EQ(end.code, 0);
  EXPECT_GE(ms, 55000) << "not before the minute is up";
  EXPECT_LT(ms, 90000);
  EXPECT_EQ(countOf(readFile("quilbord.qwb"), "New Install - Welcome To Quillboard!"), 6);
  EXPECT_EQ(readFile("quilbord.cfg").size(), 3085u);
  const std::string log = readFile("quilbord.log");
  EXPECT_NE(log.find("Debug: Displayed ANSi"), std::string::npos) << log;
  EXPECT_EQ(log.find("Program ended"), std::string::npos) << log;
}

// A picture with no end (a sparse file of a terabyte): the door sends on
// until the line is found dead, then ends as for any hang-up.
TEST_P(CallersLine, ACallerGoneDuringAnEndlessPictureEndsTheCallAtOnce) {
  std::FILE* picture = std::fopen("qugrn.ans", "wb");
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(ftruncate(fileno(picture), off_t{1} << 40), 0);
  std::fclose(picture);
  Process p(options());
  ASSERT_TRUE(p.waitCaller([](const std::string& out) { return out.size() > (256u << 10); }, kWait));
  const auto closed = Clock::now();
  p.closeCaller();
  expectCarrierLossEnd(p, closed);
}

INSTANTIATE_TEST_SUITE_P(Lines, CallersLine,
                         testsupport::everyLine(), testsupport::lineName);

}  // namespace
