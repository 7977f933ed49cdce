// Whole calls with the real door: a caller on a socket with a DOOR.SYS, the
// sysop alone in local mode on a real terminal, and a door directory that
// lacks its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

using testpty::CallerLine;
using testpty::Process;
using testpty::VtScreen;
using testsupport::bbsCall;
using testsupport::callerSaw;
using testsupport::countOf;
using testsupport::doorSys;
using testsupport::kAddQuestion;
using testsupport::kPause;
using testsupport::kWait;
using testsupport::readFile;
using testsupport::sysopSaw;
using testsupport::writeFile;

// Wall text of a slot nobody has written to. It is 36 characters long, hence the width of 36 in
// the screen checks below, and centred on 80 columns it has (80 - 36) / 2 = 22 blanks before it.
constexpr char kPlaceholder[] = "New Install - Welcome To Quillboard!";

// Cuts the log at each CRLF and returns the entries' texts in file order, so a test can compare a
// whole call with one list. An empty log gives an empty list.
std::vector<std::string> logEntries(const std::filesystem::path& dir) {
  std::vector<std::string> entries;
  const std::string log = readFile((dir / "quilbord.log").string());
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find("\r\n", at);
    const std::string line = log.substr(at, end - at);
    EXPECT_EQ(line.substr(0, 2), " <");
    // Whatever stands between the angle brackets differs from run to run, so it is dropped. Only
    // the first "> " counts; a later one belongs to the entry's own text.
    entries.push_back(line.substr(line.find("> ") + 2));
    at = end + 2;
  }
  return entries;
}

// Reads the data file anew on every call, so the answer is the file as it is at that moment. Slots
// count from 1, and slot 6 is the bottom line of the wall.
std::string slot(const std::filesystem::path& dir, int n) {
  return testsupport::slotText(readFile((dir / "quilbord.qwb").string()), n);
}

// The caller's screen as a PC ANSI terminal shows what arrived so far.
std::string callerRow(const Process& p, int r) {
  // A new screen is fed everything from the first byte, because what a row shows depends on all
  // the cursor moves and clears before it.
  VtScreen screen;
  screen.feedCp437(p.callerOutput());
  return screen.row(r);
}

class Call : public testing::Test {
 protected:
  // Tests write the door's files by bare name and read its results through dir.path(), so both
  // must mean the same directory. GoogleTest builds a new fixture for each test, so no wall or log
  // carries over.
  testsupport::TempDir dir;
};

// One call, three passes over the wall: a line saved, a line refused, no line. The output only
// grows, so the number given to callerSaw rises each time a prompt returns; with the old number,
// the earlier prompt would already satisfy the wait.
TEST_F(Call, CallerOnASocketAddsALineDeclinesTheNextAndReturnsToTheBbs) {
  testsupport::writePicture();
  // The drop file has the name in lower case; the wall, the slot and the log are all checked for
  // "Jane Doe".
  writeFile("DOOR.SYS", doorSys("jane doe"));
  Process p(bbsCall(CallerLine::socketpair));

  // The first wall of a new install, up to the preset answer after the question.
  ASSERT_TRUE(p.waitCaller(
      [](const std::string& out) {
        // The drawn row is tested rather than the raw bytes, since the question and its preset
        // answer need not arrive together or as one run of text.
        VtScreen screen;
        screen.feedCp437(out);
        return screen.row(18).find("Ya wanna add a line? No") != std::string::npos;
      },
      kWait))
      << p.sysopOutput();
  {
    VtScreen screen;
    screen.feedCp437(p.callerOutput());
    EXPECT_NE(screen.row(1).find("Quillboard v1.0 (c) 2006 Ferngate Development"), std::string::npos)
        << screen.dump();
    EXPECT_NE(screen.row(2).find("www.ferngate.example"), std::string::npos);
    EXPECT_NE(screen.row(4).find("Welcome to Quillboard!"), std::string::npos);
    // Slot n has its text on row 4 + 2n, so the six slots fall on rows 6, 8 and so on to 16, each
    // with its author's row just above.
    for (int r = 6; r <= 16; r += 2) {
      EXPECT_EQ(screen.text(r, 22, 36), kPlaceholder) << r << "\n" << screen.dump();
      // Colour 15 is what an untouched slot stores, as the file check at the end of this test
      // confirms.
      EXPECT_EQ(screen.fg(r, 22), 15) << r;
    }
    EXPECT_EQ(screen.text(3, 1, 1), "\u2554") << "the frame's corner";
    EXPECT_NE(screen.row(18).find("Ya wanna add a line? No"), std::string::npos) << screen.dump();
  }

  // A line in colour C, saved with Enter at the preset Yes.
  p.sendCaller("Y\r");
  ASSERT_TRUE(callerSaw(p, "Choose a color (1-F): ", 1));
  EXPECT_NE(callerRow(p, 18).find("Color Chart:  1=\u2588"), std::string::npos);
  // The colour is typed as one hex digit in either case: c is 12, which comes back as foreground
  // 12 on the wall and as decimal "12" in the slot.
  p.sendCaller("c\r");
  ASSERT_TRUE(callerSaw(p, "Enter your line: ", 1));
  p.sendCaller("hello wall\r");
  ASSERT_TRUE(callerSaw(p, "Is that what you want to save? ", 1));
  p.sendCaller("\r");
  ASSERT_TRUE(callerSaw(p, kPause, 1));
  EXPECT_NE(p.callerOutput().find(" Done!     "), std::string::npos);
  p.sendCaller(" ");

  // The wall again, the new line at the bottom; this one is refused at the save question.
  ASSERT_TRUE(callerSaw(p, kAddQuestion, 2));
  {
    VtScreen screen;
    screen.feedCp437(p.callerOutput());
    EXPECT_NE(screen.row(15).find("Jane Doe Said:"), std::string::npos) << screen.dump();
    // The text is centred: ten characters leave 70 blanks, 35 of them on the left.
    EXPECT_EQ(screen.text(16, 35, 10), "hello wall") << screen.dump();
    EXPECT_EQ(screen.fg(16, 35), 12) << "light red, colour C";
    EXPECT_EQ(screen.fg(15, 34), 2);
    EXPECT_EQ(screen.text(14, 22, 36), kPlaceholder);
  }
  // All three answers go out at once, without waiting for the prompts between them, so the door
  // also has to keep what is typed ahead.
  p.sendCaller("y\r5\rnot kept\r");
  ASSERT_TRUE(callerSaw(p, "Is that what you want to save? ", 2));
  p.sendCaller("N\r");

  // Third pass: declined; the final screen ends the call.
  ASSERT_TRUE(callerSaw(p, kAddQuestion, 3));
  // Enter alone takes the preset No here, whereas at the save question it took Yes.
  p.sendCaller("\r");
  ASSERT_TRUE(callerSaw(p, kPause, 2));
  {
    VtScreen screen;
    screen.feedCp437(p.callerOutput());
    EXPECT_NE(screen.row(22).find("Fine! Be that way!"), std::string::npos) << screen.dump();
    EXPECT_EQ(screen.text(16, 35, 10), "hello wall");
    EXPECT_EQ(screen.row(23).find("not kept"), std::string::npos);
  }
  p.sendCaller(" ");
  // The files are read only after the door has exited, when nothing more can be written to them.
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << p.sysopOutput();
  EXPECT_EQ(end.code, 0);

  // A slot holds text, 0x12, author, 0x14 and the colour in decimal. The colour is a separate
  // literal because a hex escape swallows every hex digit after it: "\x1412" would be a single
  // character.
  EXPECT_EQ(slot(dir.path(), 6), std::string("hello wall\x12Jane Doe\x14") + "12");
  for (int n = 1; n <= 5; ++n)
    EXPECT_EQ(slot(dir.path(), n), std::string(kPlaceholder) + "\x12\x14" "15") << n;
  // The list is compared whole, so order and repeats count: the first pass opens the data file
  // twice, each later one once. The refused text is logged too, though it never reaches a slot.
  EXPECT_EQ(logEntries(dir.path()),
            (std::vector<std::string>{
                "Quillboard opened, command: ", "User Name: Jane Doe",
                "Debug: Opened Quillboard Data File", "Debug: Opened Quillboard Data File",
                "Debug: Displayed ANSi", "User entered Line:", "hello wall", "Line Saved.",
                "Debug: Opened Quillboard Data File", "Debug: Displayed ANSi", "User entered Line:",
                "not kept", "Line not saved.", "Debug: Opened Quillboard Data File",
                "Debug: Displayed ANSi", "User entered no line.",
                "Debug: Program ended. Returned to BBS."}));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "quilbord.cfg"), 3085u) << "created with the defaults";
  // Slots are 128 bytes apart, so slot 6 starts at 640 and the file ends 42 bytes into it. The
  // saved line takes 22 characters where the placeholder record took 40.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "quilbord.qwb"), 682u) << "a shorter slot 6 does not shrink it";
}

TEST_F(Call, CallerOnPipesIsServedTheSame) {
  testsupport::writePicture();
  writeFile("DOOR.SYS", doorSys("JOE CALLER"));
  Process p(bbsCall(CallerLine::pipes));
  ASSERT_TRUE(p.waitCallerText(kAddQuestion, kWait)) << p.sysopOutput();
  p.sendCaller("\r");
  ASSERT_TRUE(p.waitCallerText(kPause, kWait));
  p.sendCaller("x");
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  // Entry 0 is the opening line, so the name is entry 1.
  EXPECT_EQ(logEntries(dir.path())[1], "User Name: Joe Caller");
}

// The picture is deliberately not written here; the drop file is, so the picture is the only thing
// the test withholds.
TEST_F(Call, MissingPictureEndsTheCallWithFileNotFound) {
  writeFile("DOOR.SYS", doorSys("jane doe"));
  Process p(bbsCall(CallerLine::socketpair));
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_NE(end.code, 0);
  EXPECT_NE(p.sysopOutput().find("Quillboard: fatal error: File not found (qugrn.ans)"), std::string::npos)
      << p.sysopOutput();
  EXPECT_EQ(p.callerOutput().find(kAddQuestion), std::string::npos);
  // Headless, the log is the sysop's record: the failure is its last entry,
  // and the picture that was never shown is not logged as displayed.
  const std::vector<std::string> log = logEntries(dir.path());
  EXPECT_EQ(log.back(), "Fatal error: File not found (qugrn.ans)");
  EXPECT_EQ(std::count(log.begin(), log.end(), "Debug: Displayed ANSi"), 0);
}

TEST_F(Call, SysopInLocalModeSeesTheStatusLineAndGetsTheTerminalBack) {
  testsupport::writePicture();
  Process p(testsupport::doorOnTerminal());
  ASSERT_TRUE(sysopSaw(p, "add a line?", 1)) << p.sysopOutput();
  // The question can be on the screen before the status line and the preset answer are drawn, so
  // the checks below wait for both.
  ASSERT_TRUE(p.waitSysop(
      [](const std::string& out) {
        VtScreen screen;
        screen.feed(out);
        return screen.row(25).find("min.") != std::string::npos &&
               screen.row(18).find("No") != std::string::npos;
      },
      kWait));
  {
    VtScreen screen;
    screen.feed(p.sysopOutput());
    const std::string status = screen.row(25);
    EXPECT_EQ(status.substr(0, 11), " Local User") << screen.dump();
    EXPECT_NE(status.find("Local Mode"), std::string::npos);
    // The blank before the number keeps a value such as 130 from matching.
    EXPECT_NE(status.find(" 30 min."), std::string::npos);
    EXPECT_NE(screen.row(24).find("Quillboard v1.0"), std::string::npos);
    EXPECT_EQ(screen.text(16, 22, 36), kPlaceholder) << screen.dump();
    EXPECT_NE(screen.row(1).find("Ferngate Development"), std::string::npos);
  }

  // The sysop adds a line from the local keyboard.
  p.typeSysop("y\r");
  ASSERT_TRUE(sysopSaw(p, "Choose a color", 1));
  p.typeSysop("e\r");
  ASSERT_TRUE(sysopSaw(p, "Enter your line:", 1));
  p.typeSysop("from the sysop\r");
  ASSERT_TRUE(sysopSaw(p, "want to save?", 1));
  p.typeSysop("\r");
  ASSERT_TRUE(sysopSaw(p, kPause, 1));
  p.typeSysop(" ");
  // Both conditions are needed: the new text on row 16 shows the wall was redrawn, and the preset
  // No on row 18 that the door is ready for the next key.
  ASSERT_TRUE(p.waitSysop(
      [](const std::string& out) {
        VtScreen screen;
        screen.feed(out);
        return screen.row(16).find("from the sysop") != std::string::npos &&
               screen.row(18).find("No") != std::string::npos;
      },
      kWait))
      << p.sysopOutput();
  p.typeSysop("\r");
  ASSERT_TRUE(sysopSaw(p, kPause, 2));
  p.typeSysop(" ");
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  // Asked only after the exit, since the door holds the terminal until then.
  EXPECT_TRUE(p.terminalRestored());

  // An empty command line is local mode: the stored author is the call's name.
  EXPECT_EQ(slot(dir.path(), 6), std::string("from the sysop\x12Unknown\x14") + "14");
  EXPECT_EQ(logEntries(dir.path()),
            (std::vector<std::string>{
                "Quillboard opened, command: Local Mode", "User Name: Local User",
                "Debug: Opened Quillboard Data File", "Debug: Opened Quillboard Data File",
                "Debug: Displayed ANSi", "User entered Line:", "from the sysop", "Line Saved.",
                "Debug: Opened Quillboard Data File", "Debug: Displayed ANSi", "User entered no line.",
                "Debug: Program ended. Returned to BBS."}));
}

// A caller with a minute left hears the low-time warning's bell and reads its
// text under the wall: it comes after the first wall is drawn, not before
// the clear that would wipe it, and only once.
TEST_F(Call, ACallerWithAMinuteLeftSeesTheLowTimeWarningUnderTheWall) {
  testsupport::writePicture();
  std::string doorsys = doorSys("short time");
  // The neighbouring GR line is part of the pattern so that only the minutes field matches, not
  // another 30 in the drop file. If the pattern were absent, replace would throw and fail the
  // test.
  const std::string thirty = "\r\n30\r\nGR\r\n";
  doorsys.replace(doorsys.find(thirty), thirty.size(), "\r\n1\r\nGR\r\n");
  writeFile("DOOR.SYS", doorsys);
  const std::string kWarningText = "**** Warning: Less than 2 minutes remaining this call.";
  Process p(bbsCall(CallerLine::socketpair));
  ASSERT_TRUE(p.waitCaller(
      [&](const std::string& out) {
        VtScreen screen;
        screen.feedCp437(out);
        bool shown = false;
        // The warning may stand on any row below the question, and it must be there together with
        // the wall, which proves no later clear wiped it.
        for (int r = 19; r <= 25; ++r) shown = shown || screen.row(r).find(kWarningText) != std::string::npos;
        return shown && screen.row(4).find("Welcome to Quillboard!") != std::string::npos &&
               screen.row(18).find(kAddQuestion) != std::string::npos;
      },
      kWait))
      << p.callerOutput();
  const std::string& out = p.callerOutput();
  // Positions in the byte stream give the order of sending, which the finished screen cannot show.
  EXPECT_LT(out.find(kAddQuestion), out.find(kWarningText)) << "the wall first";
  EXPECT_NE(out.find("\x07\r\n\r\n" + kWarningText), std::string::npos) << "its bell just before it";
  p.closeCaller();
  EXPECT_EQ(p.waitExit(kWait).code, 0);
  // Counted after the exit, so a repeat sent at any time up to the end of the call would be found.
  EXPECT_EQ(countOf(p.callerOutput(), kWarningText), 1);
}

}  // namespace
