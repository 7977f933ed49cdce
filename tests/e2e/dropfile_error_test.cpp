// The door started without a usable drop file: the error line reaches the
// sysop as plain text on standard error, which BBS software logs (a drop file
// named means a call, and a call has no sysop's terminal of its own), the
// BBS gets exit code 0, and nothing is logged or sent.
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

// A drop file named means a call, and the terminal the door was started on
// is no sysop's screen: the caller's own (the door typed by hand on a
// terminal, or a BBS's pty), or the BBS's console with the caller on pipes.
// It is not cleared (its scrollback stays, a caller gets no codes from a door
// that never ran); the error comes on standard error, below what was there.
TEST(DropFileError, OnATerminalTheErrorComesOnStandardErrorAndNothingIsCleared) {
  for (const auto caller : {testpty::CallerLine::none, testpty::CallerLine::pipes}) {
    const char* what = caller == testpty::CallerLine::none ? "the caller's terminal" : "the BBS's terminal";
    testsupport::TempDir dir;
    Options o = door(dir.path(), {"c:\\bbs\\door.sys"}, true);
    o.caller = caller;
    Process p(o);
    const auto end = p.waitExit(kWait);
    ASSERT_TRUE(end.exited) << what;
    EXPECT_EQ(end.code, 0) << what;
    EXPECT_EQ(p.sysopOutput().find('\x1b'), std::string::npos) << what << ": " << p.sysopOutput();
    testpty::VtScreen screen;
    screen.feed("\x1b[10;5Hwhat the sysop had on the screen");
    screen.feed(p.sysopOutput());
    for (int r = 1; r <= 25; ++r)
      EXPECT_EQ(screen.row(r), r == 10   ? "    what the sysop had on the screen"
                               : r == 11 ? "ERROR: c:\\bbs\\door.sys not found or BBS type not recognized."
                                         : "")
          << what << ", row " << r << "\n" << screen.dump();
    EXPECT_TRUE(p.callerOutput().empty()) << what;
    EXPECT_TRUE(p.terminalRestored()) << what;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "quilbord.log")) << what;
  }
}

}  // namespace
