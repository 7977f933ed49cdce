// The README's way to try a call, `make call`: the door in the demo door
// directory with its sample DOOR.SYS, the caller on the terminal the command
// is typed in. The Makefile's own recipe runs on a pty, with this build's
// door in a release folder of the test's (make -o all: the build is done).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/doorcall.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

namespace fs = std::filesystem;
using testsupport::kAddQuestion;
using testsupport::kPause;
using testsupport::kWait;

// `make call` on a pty, the door of this build in the release folder given.
testpty::Options makeCall(const testsupport::TempDir& release) {
  fs::create_symlink(testsupport::kDoor, release.path() / "quilbord");
  testpty::Options o;
  o.program = QUILL_MAKE;
  o.args = {"-s", "--no-print-directory", "-C", QUILL_SOURCE_DIR, "-o", "all", "call",
            "RELEASE=" + release.path().string()};
  return o;
}

TEST(TryACall, MakeCallShowsTheSampleCallerTheWallAndTheAddQuestionOnThisTerminal) {
  if (std::string(QUILL_MAKE).empty()) GTEST_SKIP() << "no make program found by CMake";
  testsupport::TempDir release;
  testpty::Process p(makeCall(release));
  ASSERT_TRUE(p.waitSysopText(kAddQuestion, kWait)) << p.sysopOutput();

  // The caller's view: code page 437 with ANSI, the wall from row 1 and no
  // status line of a sysop's screen.
  testpty::VtScreen screen;
  screen.feedCp437(p.sysopOutput());
  EXPECT_NE(screen.dump().find("Welcome to Quillboard!"), std::string::npos) << screen.dump();
  EXPECT_NE(screen.dump().find("New Install"), std::string::npos) << screen.dump();
  EXPECT_EQ(screen.dump().find("Local Mode"), std::string::npos) << screen.dump();

  p.typeSysop("n\r");
  ASSERT_TRUE(p.waitSysopText(kPause, kWait)) << p.sysopOutput();
  p.typeSysop(" ");
  const testpty::ExitStatus end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 0);
  EXPECT_TRUE(p.terminalRestored());

  // The demo directory got the picture and the sample drop file, and the
  // door logged the sample caller's call.
  const fs::path demo = release.path() / "demo";
  EXPECT_TRUE(fs::is_regular_file(demo / "qugrn.ans"));
  EXPECT_TRUE(fs::is_regular_file(demo / "DOOR.SYS"));
  const std::string log = testsupport::readFile((demo / "quilbord.log").string());
  EXPECT_NE(log.find("User Name: Sample Caller"), std::string::npos) << log;
  EXPECT_NE(log.find("Debug: Program ended. Returned to BBS."), std::string::npos) << log;
}

// The same on a terminal that speaks UTF-8 and answers the door's cursor
// position request as one: the wall's frame arrives in UTF-8.
TEST(TryACall, MakeCallOnAUtf8TerminalShowsTheFrameInUtf8) {
  if (std::string(QUILL_MAKE).empty()) GTEST_SKIP() << "no make program found by CMake";
  testsupport::TempDir release;
  testpty::Process p(makeCall(release));
  ASSERT_TRUE(p.waitSysopText("\x1b[6n", kWait)) << p.sysopOutput();
  p.typeSysop("\x1b[1;2R");  // one column on: UTF-8
  ASSERT_TRUE(p.waitSysopText(kAddQuestion, kWait)) << p.sysopOutput();
  testpty::VtScreen screen;
  screen.feed(p.sysopOutput());
  EXPECT_EQ(screen.text(3, 1, 1), "\u2554") << screen.dump();
  EXPECT_NE(screen.dump().find("Welcome to Quillboard!"), std::string::npos) << screen.dump();
  p.typeSysop("n\r");
  ASSERT_TRUE(p.waitSysopText(kPause, kWait)) << p.sysopOutput();
  p.typeSysop(" ");
  EXPECT_EQ(p.waitExit(kWait).code, 0);
}

}  // namespace
