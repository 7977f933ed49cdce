// The door started without a usable drop file: the error line reaches the
// sysop (the terminal, or standard error without one), the BBS gets exit
// code 0, and nothing is logged or sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

using testpty::Options;
using testpty::Process;

constexpr char kDoor[] = QUILL_BINARY_DIR "/quilbord";
constexpr int kWait = 15000;  // only bounds a hang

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
      {{"/bbs/node1/door.sys"}, "/BBS/NODE1/DOOR.SYS"},
      {{"notes.txt"}, "NOTES.TXT"},
      {{"door.sys", "extra"}, "DOOR.SYS EXTRA"},  // arguments joined with one blank
  };
  for (const auto& c : cases) {
    Process p(door(dir.path(), c.args, false));
    const auto end = p.waitExit(kWait);
    ASSERT_TRUE(end.exited) << c.shown;
    EXPECT_EQ(end.code, 0) << c.shown;
    EXPECT_NE(p.sysopOutput().find("ERROR: " + c.shown + " not found or BBS type not recognized."),
              std::string::npos)
        << p.sysopOutput();
    EXPECT_TRUE(p.callerOutput().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "quilbord.log"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "quilbord.cfg"));
}

TEST(DropFileError, OnTheSysopsTerminalTheErrorIsShownAndTheTerminalLeftAsFound) {
  testsupport::TempDir dir;
  Process p(door(dir.path(), {"c:\\bbs\\door.sys"}, true));
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  testpty::VtScreen screen;
  screen.feed(p.sysopOutput());
  bool seen = false;
  for (int r = 1; r <= 25; ++r)
    seen = seen || screen.row(r).find("ERROR: C:\\BBS\\DOOR.SYS not found or BBS type not recognized.") !=
                       std::string::npos;
  EXPECT_TRUE(seen) << p.sysopOutput();
  EXPECT_TRUE(p.terminalRestored());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "quilbord.log"));
}

}  // namespace
