// The door started without a usable drop file: the error line reaches the
// sysop (on a cleared terminal after an empty line, or as plain text on
// standard error without one), the BBS gets exit code 0, and nothing is
// logged or sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/doorcall.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

using testpty::Options;
using testpty::Process;
using testsupport::kDoor;
using testsupport::kWait;

Options door(const std::filesystem::path& dir, std::vector<std::string> args, bool terminal) {
  Options o;
  o.program = kDoor;
  o.args = std::move(args);
  o.cwd = dir.string();
  o.sysopTerminal = terminal;
  return o;
}

TEST(DropFileError, WithoutATerminalTheErrorGoesToStandardErrorAndTheExitCodeIsZero) {
  testsupport::TempDir dir;
  testsupport::writeFile("notes.txt", "not a drop file\r\n");
  const struct {
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {{"/bbs/node1/door.sys"}, "/bbs/node1/door.sys"},  // as given: the case matters here
      {{"notes.txt"}, "notes.txt"},
      {{"door.sys", "extra"}, "door.sys extra"},  // arguments joined with one blank
  };
  for (const auto& c : cases) {
    Process p(door(dir.path(), c.args, false));
    const auto end = p.waitExit(kWait);
    ASSERT_TRUE(end.exited) << c.shown;
    EXPECT_EQ(end.code, 0) << c.shown;
    // Exactly the text: a BBS writes it to its log, where escape codes do not belong.
    EXPECT_EQ(p.sysopOutput(), "\r\nERROR: " + c.shown + " not found or BBS type not recognized.\r\n");
    EXPECT_TRUE(p.callerOutput().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "quilbord.log"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "quilbord.cfg"));
}

TEST(DropFileError, OnTheSysopsTerminalTheScreenIsClearedForTheErrorAndTheTerminalLeftAsFound) {
  testsupport::TempDir dir;
  Process p(door(dir.path(), {"c:\\bbs\\door.sys"}, true));
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  testpty::VtScreen screen;
  screen.feed("\x1b[10;5Hwhat the sysop had on the screen");
  screen.feed(p.sysopOutput());
  for (int r = 1; r <= 25; ++r)
    EXPECT_EQ(screen.row(r), r == 2 ? "ERROR: c:\\bbs\\door.sys not found or BBS type not recognized." : "")
        << r << "\n" << screen.dump();
  EXPECT_TRUE(p.terminalRestored());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "quilbord.log"));
}

}  // namespace
