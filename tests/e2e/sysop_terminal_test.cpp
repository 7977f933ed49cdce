// However the real door ends, the sysop's terminal is given back as it was:
// its modes, the normal screen, default colours and a visible cursor; and a
// caller's terminal too.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/pty.h"
#include "support/tempdir.h"

namespace {

using testpty::CallerLine;
using testpty::Options;
using testpty::Process;
using testsupport::readFile;
using testsupport::writeFile;

constexpr char kQuestion[] = "add a line?";
constexpr int kWait = 15000;  // only bounds a hang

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
  int signal;  // 0: the sysop declines and presses a key at the pause
  int code;
};

class SysopTerminal : public testing::TestWithParam<Ending> {
 protected:
  testsupport::TempDir dir;
  void SetUp() override { writeFile("qugrn.ans", readFile(QUILL_SOURCE_DIR "/share/qugrn.ans")); }
};

TEST_P(SysopTerminal, IsRestoredInLocalMode) {
  const Ending& e = GetParam();
  Options o;
  o.program = QUILL_BINARY_DIR "/quilbord";
  Process p(o);
  ASSERT_TRUE(p.waitSysopText(kQuestion, kWait)) << p.sysopOutput();
  if (e.signal != 0) {
    p.sendSignal(e.signal);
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
    testing::Values(Ending{"normal_end", 0, 0}, Ending{"sigterm", SIGTERM, 128 + SIGTERM},
                    Ending{"sigint", SIGINT, 128 + SIGINT},
                    Ending{"sighup_the_terminal_went_away", SIGHUP, 128 + SIGHUP}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.what); });

TEST(BothTerminals, SigtermDuringACallGivesBothBack) {
  testsupport::TempDir dir;
  writeFile("qugrn.ans", readFile(QUILL_SOURCE_DIR "/share/qugrn.ans"));
  std::vector<std::string> lines(20, "");
  lines[0] = "COM1:";
  lines[9] = "Term Caller";
  lines[18] = "30";
  lines[19] = "GR";
  std::string doorSys;
  for (const std::string& line : lines) doorSys += line + "\r\n";
  writeFile("DOOR.SYS", doorSys);
  Options o;
  o.program = QUILL_BINARY_DIR "/quilbord";
  o.args = {"DOOR.SYS"};
  o.caller = CallerLine::pty;
  o.callerRaw = false;
  Process p(o);
  ASSERT_TRUE(p.waitCallerText(kQuestion, kWait)) << p.sysopOutput();
  ASSERT_TRUE(p.waitSysopText(kQuestion, kWait)) << p.sysopOutput();
  p.sendSignal(SIGTERM);
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 128 + SIGTERM);
  EXPECT_TRUE(p.terminalRestored());
  EXPECT_TRUE(screenGivenBack(p.sysopOutput()));
  const termios now = p.callerTermios(), was = p.initialCallerTermios();
  EXPECT_EQ(now.c_lflag, was.c_lflag);
  EXPECT_EQ(now.c_iflag, was.c_iflag);
  EXPECT_EQ(now.c_oflag, was.c_oflag);
}

}  // namespace
