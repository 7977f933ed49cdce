// The sysop's hot keys on the real door, in local mode, on a real terminal.
#include <gtest/gtest.h>

#include <string>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

using testpty::Process;
using testpty::VtScreen;

const std::string kAltX = "\x1bx";
const std::string kAltJ = "\x1bj";

class HotKeys : public testing::Test {
 protected:
  testsupport::TempDir dir;

  // The door in local mode, waiting in the line editor at the colour question.
  std::unique_ptr<Process> startAtColourQuestion() {
    testsupport::writePicture();
    auto door = std::make_unique<Process>(testsupport::doorOnTerminal());
    EXPECT_TRUE(door->waitSysopText("Ya wanna add a line?")) << door->sysopOutput();
    door->typeSysop("Y\r");
    EXPECT_TRUE(door->waitSysopText("Choose a color (1-F):")) << door->sysopOutput();
    return door;
  }

  static bool screenShows(const std::string& output, int row, const std::string& text) {
    VtScreen s;
    s.feed(output);
    return s.row(row).find(text) != std::string::npos;
  }
};

TEST_F(HotKeys, AltXInTheLineEditorReturnsToTheBbsWithTheTerminalRestored) {
  auto door = startAtColourQuestion();
  door->typeSysop(kAltX);
  const auto end = door->waitExit(20000);
  ASSERT_TRUE(end.exited) << door->sysopOutput();
  EXPECT_EQ(end.code, 0);
  EXPECT_TRUE(door->terminalRestored());
  // A forced end skips the final screen and its log line.
  const std::string log = testsupport::readFile((dir.path() / "quilbord.log").string());
  EXPECT_EQ(log.find("Program ended"), std::string::npos) << log;
}

TEST_F(HotKeys, AltJRunsAShellAndReturnsToTheDoorWithTheStatusLineRedrawn) {
  auto door = startAtColourQuestion();
  door->typeSysop(kAltJ);
  ASSERT_TRUE(door->waitSysop([](const std::string& out) {
    return screenShows(out, 2, "Sysop DOS Shell Function:");
  })) << door->sysopOutput();

  // Enough lines to scroll the status rows away, then back to the door.
  door->typeSysop("i=0; while [ $i -lt 30 ]; do echo line$i; i=$((i+1)); done; echo QUILL-$((6*7))\r");
  ASSERT_TRUE(door->waitSysopText("QUILL-42")) << door->sysopOutput();
  EXPECT_TRUE(door->waitSysop([](const std::string& out) {
    return !screenShows(out, 25, "Local Mode");
  })) << door->sysopOutput();
  door->typeSysop("exit\r");

  EXPECT_TRUE(door->waitSysop([](const std::string& out) {
    return screenShows(out, 25, "Local User") && screenShows(out, 25, "Local Mode");
  })) << door->sysopOutput();
  EXPECT_TRUE(door->waitSysopText("The Sysop has Returned from DOS")) << door->sysopOutput();

  // Still the door: its hot keys work again and it ends as before.
  door->typeSysop(kAltX);
  const auto end = door->waitExit(20000);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_TRUE(door->terminalRestored());
}

}  // namespace
