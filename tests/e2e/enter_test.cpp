// A caller's Enter as telnet sends it, CR NUL or CR LF, reaches the door
// unchanged through a relay (WWIV's STDIO mode passes both on): on every
// kind of line it is one Enter. The NUL would turn the save question's
// preset Yes into No, the LF would go past [Slap A Key].
#include <gtest/gtest.h>

#include <string>

#include "support/callerlines.h"
#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace {

using testpty::CallerLine;
using testpty::Process;
using testsupport::callerSaw;
using testsupport::countOf;
using testsupport::kAddQuestion;
using testsupport::kColourQuestion;
using testsupport::kPause;
using testsupport::kWait;
using testsupport::readFile;
using testsupport::slotText;
using testsupport::writeFile;
using namespace std::string_literals;

class TelnetEnter : public testing::TestWithParam<testsupport::LineKind> {
 protected:
  testsupport::TempDir dir;
  void SetUp() override {
    testsupport::writePicture();
    writeFile("DOOR.SYS", testsupport::doorSys("Enter Typer"));
  }
};

TEST_P(TelnetEnter, IsOneKeyAtEveryPrompt) {
  testpty::Options o = testsupport::bbsCall(GetParam().line);
  o.callerRaw = false;  // a pty as WWIV hands it over: cooked; the door makes it raw
  Process p(o);
  ASSERT_TRUE(callerSaw(p, kAddQuestion, 1)) << p.sysopOutput();
  p.sendCaller("Y\r\0"s);
  ASSERT_TRUE(callerSaw(p, kColourQuestion, 1)) << p.callerOutput();
  p.sendCaller("c\r\n");
  ASSERT_TRUE(callerSaw(p, "Enter your line: ", 1)) << p.callerOutput();
  // The NUL of this Enter would answer the save question before the caller does.
  p.sendCaller("newline\r\0"s);
  ASSERT_TRUE(callerSaw(p, "Is that what you want to save? ", 1)) << p.callerOutput();
  // The LF of this Enter would be the key at [Slap A Key].
  p.sendCaller("\r\n");
  ASSERT_TRUE(callerSaw(p, kPause, 1)) << p.callerOutput();
  // Were the LF taken, this blank would toggle the next add question to Yes
  // and the Enter below take it to the colour question.
  p.sendCaller(" ");
  ASSERT_TRUE(callerSaw(p, kAddQuestion, 2)) << p.callerOutput();
  p.sendCaller("\r\n");
  ASSERT_TRUE(callerSaw(p, kPause, 2)) << p.callerOutput();
  p.sendCaller("\r\0"s);
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 0);

  EXPECT_EQ(countOf(p.callerOutput(), kColourQuestion), 1) << "no second line was begun";
  const std::string log = readFile("quilbord.log");
  EXPECT_NE(log.find("Line Saved."), std::string::npos) << "the preset Yes kept\n" << log;
  EXPECT_EQ(log.find("Line not saved."), std::string::npos) << log;
  EXPECT_NE(log.find("Program ended. Returned to BBS."), std::string::npos) << log;
  EXPECT_EQ(slotText(readFile("quilbord.qwb"), 6).substr(0, 8), "newline\x12");
}

INSTANTIATE_TEST_SUITE_P(Lines, TelnetEnter,
                         testsupport::everyLine(), testsupport::lineName);

// A NUL or LF of its own (not right after a CR) is the caller's key: at the
// yes/no question a NUL toggles the answer, at [Slap A Key] an LF goes on.
TEST(ALoneNulOrLf, KeepsItsMeaning) {
  testsupport::TempDir dir;
  testsupport::writePicture();
  writeFile("DOOR.SYS", testsupport::doorSys("Key Typer"));
  Process p(testsupport::bbsCall(CallerLine::pipes));
  ASSERT_TRUE(callerSaw(p, kAddQuestion, 1)) << p.sysopOutput();
  p.sendCaller("\0"s);  // No to Yes
  ASSERT_TRUE(p.waitCallerText("Yes", kWait)) << p.callerOutput();
  p.sendCaller("\r");
  ASSERT_TRUE(callerSaw(p, kColourQuestion, 1)) << p.callerOutput();
  p.sendCaller("\x1b\r");  // no colour, then no line: back to the pause
  ASSERT_TRUE(callerSaw(p, "Enter your line: ", 1)) << p.callerOutput();
  p.sendCaller("\r\0"s);
  ASSERT_TRUE(callerSaw(p, kPause, 1)) << p.callerOutput();
  p.sendCaller("\n");  // after a whole Enter: a key of its own
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 0);
}

}  // namespace
