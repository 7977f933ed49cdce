// Callers whose terminals speak UTF-8 and callers whose terminals speak code
// page 437, with the real door and libvterm as the caller's terminal,
// answering the door's question as a terminal does (or never): the wall cell
// for cell as the sysop's screen shows it, a line typed in UTF-8 stored in
// code page 437 for every later caller, and a code page 437 caller's bytes
// exactly as before.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/callerterminal.h"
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
using testsupport::CallerTerminal;
using testsupport::kAddQuestion;
using testsupport::kColourQuestion;
using testsupport::kPause;
using testsupport::kWait;
using testsupport::readFile;
using testsupport::slotText;
using testsupport::writeFile;
using Speaks = CallerTerminal::Speaks;

// What the door asks an ANSI terminal before anything else, and how it
// blanks what that showed.
const std::string kQuestion = "\r\xE2\xA4\xB4\x1b[6n";
const std::string kBlanked = "\r   \r";

class Charsets : public testing::Test {
 protected:
  testsupport::TempDir dir;
  void SetUp() override {
    testsupport::writePicture();
    writeFile("DOOR.SYS", testsupport::doorSys("Ann Caller"));
  }
};

bool atQuestion(const VtScreen& s) { return s.row(18).find("Ya wanna add a line? No") != std::string::npos; }

// From the line editor, the line typed, in a call's first save: the line is saved,
// and the caller goes on past the pause to the next wall's add question.
void saveAndGoOn(Process& p, CallerTerminal& caller) {
  p.sendCaller("\r");
  ASSERT_TRUE(caller.waitForSent("want to save? ", 1, kWait));
  p.sendCaller("\r");
  ASSERT_TRUE(caller.waitForSent(kPause, 1, kWait));
  p.sendCaller(" ");
  ASSERT_TRUE(caller.waitForSent(kAddQuestion, 2, kWait));
}

// At the add question of the wall-th wall: the caller declines and leaves at
// the pause, and the door returns to the BBS with code 0.
void declineAndLeave(Process& p, CallerTerminal& caller, int wall) {
  p.sendCaller("\r");
  ASSERT_TRUE(caller.waitForSent(kPause, wall, kWait));
  p.sendCaller(" ");
  EXPECT_EQ(p.waitExit(kWait).code, 0);
}

// Whether the line editor's rows show text.
auto editorShows(std::string text) {
  return [text = std::move(text)](const VtScreen& s) {
    for (int r = 19; r <= 23; ++r)
      if (s.row(r).find(text) != std::string::npos) return true;
    return false;
  };
}

// A cell as the PC shows it: blank for an empty cell, light grey on black
// for the terminal's own colours (what the door's first clear leaves).
struct PcCell {
  std::string ch;
  int fg, bg;
};
PcCell pcCell(const VtScreen& s, int r, int c) {
  std::string ch = s.cell(r, c);
  if (ch.empty()) ch = " ";
  const int fg = s.fg(r, c), bg = s.bg(r, c);
  return {ch, fg < 0 ? 7 : fg, bg < 0 ? 0 : bg};
}

// The sysop watches the call through `quilbord --attach` on a terminal of
// its own.
TEST_F(Charsets, AUtf8CallerSeesTheWallCellForCellAsTheSysopsScreen) {
  Process p(bbsCall());
  CallerTerminal caller(p, Speaks::utf8);
  ASSERT_TRUE(caller.waitFor(atQuestion, kWait)) << caller.screen().dump();
  const auto attached = testsupport::attachSysop();
  VtScreen sysop;
  ASSERT_TRUE(attached->waitSysop(
      [&](const std::string& out) {
        sysop.reset();
        sysop.feed(out);
        return atQuestion(sysop);
      },
      kWait))
      << sysop.dump();
  caller.keepUp();

  EXPECT_EQ(caller.screen().text(3, 1, 1), "\u2554") << "the frame's corner";
  EXPECT_EQ(sysop.text(3, 1, 1), "\u2554");
  int differ = 0;
  for (int r = 1; r <= 23; ++r) {  // the text window; the status rows are the sysop's alone
    for (int c = 1; c <= 80; ++c) {
      const PcCell a = pcCell(caller.screen(), r, c), b = pcCell(sysop, r, c);
      const bool same = a.ch == b.ch && a.bg == b.bg && (a.ch == " " || a.fg == b.fg);
      if (!same && ++differ <= 5)
        ADD_FAILURE() << "row " << r << " column " << c << ": caller '" << a.ch << "' " << a.fg << "/"
                      << a.bg << ", sysop '" << b.ch << "' " << b.fg << "/" << b.bg;
    }
  }
  EXPECT_EQ(differ, 0) << "caller:\n" << caller.screen().dump() << "sysop:\n" << sysop.dump();

  ASSERT_NO_FATAL_FAILURE(declineAndLeave(p, caller, 1));
  EXPECT_EQ(attached->waitExit(kWait).code, 0) << "the call has ended";
}

// "café ½ ü" typed in UTF-8, with a euro sign among it that code page 437
// lacks: the sign is refused, the line stored in code page 437 and shown
// right to the next caller on a code page 437 terminal.
TEST_F(Charsets, ALineTypedInUtf8IsStoredInCodePage437AndShownRightToEveryCaller) {
  {
    Process p(bbsCall());
    CallerTerminal caller(p, Speaks::utf8);
    ASSERT_TRUE(caller.waitFor(atQuestion, kWait)) << caller.screen().dump();
    p.sendCaller("Y\r");
    ASSERT_TRUE(caller.waitForSent(kColourQuestion, 1, kWait));
    p.sendCaller("\u20ac7\r");  // the refused sign leaves the one place free
    ASSERT_TRUE(caller.waitForSent("Enter your line: ", 1, kWait));
    p.sendCaller("caf\u00e9 \u20ac\u00bd \u00fc");
    ASSERT_TRUE(caller.waitFor(editorShows("caf\u00e9 \u00bd \u00fc"), kWait)) << caller.screen().dump();
    EXPECT_EQ(p.callerOutput().find("\u20ac"), std::string::npos) << "the refused sign is not echoed";
    ASSERT_NO_FATAL_FAILURE(saveAndGoOn(p, caller));
    ASSERT_TRUE(caller.waitForText(16, "caf\u00e9 \u00bd \u00fc", kWait)) << caller.screen().dump();
    EXPECT_EQ(caller.screen().fg(16, caller.screen().row(16).find("caf") + 1), 7) << "colour 7";
    ASSERT_NO_FATAL_FAILURE(declineAndLeave(p, caller, 2));
  }
  EXPECT_EQ(slotText(readFile("quilbord.qwb"), 6), "caf\x82 \xab \x81\x12" "Ann Caller\x14" "7");

  writeFile("DOOR.SYS", testsupport::doorSys("Next Caller"));
  Process next(bbsCall());
  CallerTerminal caller(next, Speaks::cp437);
  ASSERT_TRUE(caller.waitFor(atQuestion, kWait)) << caller.screen().dump();
  EXPECT_NE(next.callerOutput().find("caf\x82 \xab \x81"), std::string::npos) << "code page 437 bytes";
  EXPECT_NE(caller.screen().row(15).find("Ann Caller Said:"), std::string::npos) << caller.screen().dump();
  EXPECT_NE(caller.screen().row(16).find("caf\u00e9 \u00bd \u00fc"), std::string::npos) << caller.screen().dump();
  declineAndLeave(next, caller, 1);
}

// The same call three ways: on a line whose settings say code page 437 (so
// the door asks nothing), with a code page 437 terminal that answers, and
// with one that never answers. After the question the last two get exactly
// the first one's bytes.
TEST_F(Charsets, ACodePage437CallerGetsTheSameBytesAnsweredUnansweredOrNeverAsked) {
  auto callWith = [&](Speaks speaks, bool answers) {
    Process p(bbsCall());
    CallerTerminal caller(p, speaks, answers);
    EXPECT_TRUE(caller.waitFor(atQuestion, kWait)) << caller.screen().dump();
    p.sendCaller("\r");
    EXPECT_TRUE(caller.waitForSent(kPause, 1, kWait));
    p.sendCaller(" ");
    EXPECT_EQ(p.waitExit(kWait).code, 0);
    return p.callerOutput();
  };
  writeFile("quilbord.ports", "# the BBS says which\nCHARSET=CP437\n");
  const std::string today = callWith(Speaks::cp437, true);
  EXPECT_EQ(today.find("\x1b[6n"), std::string::npos);
  EXPECT_EQ(today.substr(0, 8), "\x1b[0m\x1b[2J") << "the first screen's clear comes first";
  writeFile("quilbord.ports", "CHARSET=AUTO\n");
  EXPECT_TRUE(callWith(Speaks::cp437, true) == kQuestion + kBlanked + today) << "answered as code page 437";
  EXPECT_TRUE(callWith(Speaks::utf8, false) == kQuestion + kBlanked + today) << "never answered";
}

// A line whose settings say UTF-8 gets UTF-8 without a question.
TEST_F(Charsets, ALineSetToUtf8GetsUtf8WithoutAQuestion) {
  writeFile("quilbord.ports", "CHARSET=UTF-8\n");
  Process p(bbsCall());
  CallerTerminal caller(p, Speaks::utf8, false);
  ASSERT_TRUE(caller.waitFor(atQuestion, kWait)) << caller.screen().dump();
  EXPECT_EQ(p.callerOutput().find("\x1b[6n"), std::string::npos);
  EXPECT_EQ(caller.screen().text(3, 1, 1), "\u2554");
  declineAndLeave(p, caller, 1);
}

// Keys the caller typed before the question was even asked are kept in
// order: the add question takes Y, the colour question 5, and the line
// editor gets the rest; the answer reaches none of them.
TEST_F(Charsets, KeysTypedDuringTheQuestionAreKept) {
  Process p(bbsCall());
  p.sendCaller("Y\r5\rhi\u00e9");
  CallerTerminal caller(p, Speaks::utf8);
  ASSERT_TRUE(caller.waitFor(editorShows("hi\u00e9"), kWait)) << caller.screen().dump();
  EXPECT_EQ(caller.screen().text(3, 1, 1), "\u2554") << "taken as the UTF-8 terminal it is";
  ASSERT_NO_FATAL_FAILURE(saveAndGoOn(p, caller));
  ASSERT_NO_FATAL_FAILURE(declineAndLeave(p, caller, 2));
  EXPECT_EQ(slotText(readFile("quilbord.qwb"), 6), "hi\x82\x12" "Ann Caller\x14" "5");
}

}  // namespace
