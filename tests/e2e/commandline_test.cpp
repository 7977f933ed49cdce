// What a sysop tries first at a shell: --help and --version of both programs,
// an unknown option, and the programs started where they cannot work (no
// terminal at all). Each answers on the right stream with its exit code, at
// once, and leaves the directory as it found it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

namespace fs = std::filesystem;
using testpty::CallerLine;
using testpty::Options;
using testpty::Process;
using testsupport::kDoor;
using testsupport::kQuconf;
using testsupport::kWait;

// No terminal at all; standard input and output are pipes, so what the
// program writes to standard output arrives as the "caller's" output and
// standard error as the sysop's.
Options piped(const char* program, std::vector<std::string> args, const fs::path& dir) {
  Options o;
  o.program = program;
  o.args = std::move(args);
  o.cwd = dir.string();
  o.sysopTerminal = false;
  o.caller = CallerLine::pipes;
  return o;
}

std::vector<fs::path> entries(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename());
  return found;
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputWithCodeZeroAndUnknownOptionsFailWithOne) {
  const struct {
    const char* program;
    std::vector<std::string> args;
    int code;
    std::string out;  // how standard output starts
    std::string err;  // standard error, whole
  } cases[] = {
      {kDoor, {"--help"}, 0, "Usage: quilbord DROPFILE\n", ""},
      {kDoor, {"-h"}, 0, "Usage: quilbord DROPFILE\n", ""},
      // The door's version is the package's too.
      {kDoor, {"--version"}, 0,
       "quilbord (Quillboard) " QUILL_PROJECT_VERSION "\nCopyright (C) 2006 Ferngate Development\n", ""},
      {kDoor, {"-V"}, 0, "quilbord (Quillboard) 1.0\n", ""},
      {kDoor, {"DOOR.SYS", "--help"}, 0, "Usage: quilbord", ""},
      {kDoor, {"--bogus"}, 1, "", "quilbord: unknown option '--bogus' (see quilbord --help)\n"},
      {kDoor, {"-x", "--help"}, 1, "", "quilbord: unknown option '-x' (see quilbord --help)\n"},
      {kQuconf, {"--help"}, 0, "Usage: quconf\n", ""},
      {kQuconf, {"-h"}, 0, "Usage: quconf\n", ""},
      {kQuconf, {"--version"}, 0, "quconf (QU Config Tool) 1.1\nCopyright (C) 2004 Ferngate Development\n", ""},
      {kQuconf, {"-V"}, 0, "quconf (QU Config Tool) 1.1\n", ""},
      {kQuconf, {"--bogus"}, 1, "", "quconf: unknown option '--bogus' (see quconf --help)\n"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.program) + " " + c.args.front();
    testsupport::TempDir dir;
    Process p(piped(c.program, c.args, dir.path()));
    const auto end = p.waitExit(kWait);
    ASSERT_TRUE(end.exited) << what;
    EXPECT_EQ(end.code, c.code) << what;
    EXPECT_EQ(p.callerOutput().substr(0, c.out.size()), c.out) << what;
    if (c.out.empty()) {
      EXPECT_EQ(p.callerOutput(), "") << what;
    }
    EXPECT_EQ(p.sysopOutput(), c.err) << what;
    EXPECT_TRUE(entries(dir.path()).empty()) << what << ": nothing created";
  }
}

TEST(CommandLine, TheHelpNamesTheOptionsAndTheExitCodes) {
  for (const char* program : {kDoor, kQuconf}) {
    testsupport::TempDir dir;
    Process p(piped(program, {"--help"}, dir.path()));
    ASSERT_EQ(p.waitExit(kWait).code, 0);
    const std::string& help = p.callerOutput();
    for (const char* part : {"-h, --help", "-V, --version", "Exit status:", "man "})
      EXPECT_NE(help.find(part), std::string::npos) << program << ": " << part << "\n" << help;
    // The page in the source tree too, for a sysop who has not installed yet.
    const std::string page = "share/man/" + fs::path(program).filename().string() + ".1";
    EXPECT_NE(help.find("man -l " + page), std::string::npos) << help;
    EXPECT_TRUE(fs::is_regular_file(fs::path(QUILL_SOURCE_DIR) / page)) << page;
    if (program == std::string(kDoor)) {
      for (const char* part : {"--calls", "--attach [ID]"})
        EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
    }
    for (size_t at = 0, end; at < help.size(); at = end + 1) {
      end = help.find('\n', at);
      ASSERT_NE(end, std::string::npos) << "every line ends";
      EXPECT_LE(end - at, 79u) << program << ": " << help.substr(at, end - at);
    }
  }
}

// On the sysop's terminal too, --help only prints: the editor does not start
// (it would write quilbord.cfg) and the terminal's modes stay as they were.
TEST(CommandLine, QuconfHelpOnATerminalStartsNoEditor) {
  testsupport::TempDir dir;
  Options o;
  o.program = kQuconf;
  o.args = {"--help"};
  o.cwd = dir.path().string();
  Process p(o);
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_NE(p.sysopOutput().find("Usage: quconf"), std::string::npos) << p.sysopOutput();
  EXPECT_EQ(p.sysopOutput().find('\x1b'), std::string::npos) << "no screen drawn";
  EXPECT_TRUE(p.terminalRestored());
  EXPECT_TRUE(entries(dir.path()).empty());
}

// Local mode is the sysop's alone: with no terminal (a pipe on standard input
// and no controlling terminal) it ends at once with one line on standard
// error, instead of a wall for nobody that runs until the time limit. (A
// drop file naming port 0 is a caller's call, on standard input and output.)
TEST(CommandLine, LocalModeWithoutATerminalEndsAtOnceWithCodeOne) {
  const std::string kRefusal = "quilbord: no terminal for local mode (started without a drop file or with /LOCAL)\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"/LOCAL"},
        std::vector<std::string>{"DOOR.SYS", "/LOCAL"}}) {
    const std::string what = args.empty() ? "no arguments" : args.back();
    testsupport::TempDir dir;
    testsupport::writePicture();
    testsupport::writeFile("DOOR.SYS", testsupport::doorSys("jane doe", "COM0"));
    Process p(piped(kDoor, args, dir.path()));
    const auto end = p.waitExit(kWait);
    ASSERT_TRUE(end.exited) << what;
    EXPECT_EQ(end.code, 1) << what;
    EXPECT_EQ(p.sysopOutput(), kRefusal) << what;
    EXPECT_EQ(p.callerOutput(), "") << what;
    EXPECT_FALSE(fs::exists(dir.path() / "quilbord.log")) << what;
    EXPECT_FALSE(fs::exists(dir.path() / "quilbord.cfg")) << what;
  }
}

TEST(CommandLine, QuconfWithoutATerminalSaysSoBeforeWritingAnything) {
  testsupport::TempDir dir;
  Process p(piped(kQuconf, {}, dir.path()));
  p.sendCaller("q");  // keys that a pipe might bring must not reach a menu
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(p.sysopOutput(), "quconf: standard input is not a terminal; run quconf at the sysop's terminal\n");
  EXPECT_EQ(p.callerOutput(), "");
  EXPECT_TRUE(entries(dir.path()).empty());
}

}  // namespace
