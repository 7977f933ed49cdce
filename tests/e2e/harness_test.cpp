// The end-to-end harness itself: a real child on a real terminal and line.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include "support/pty.h"
#include "support/vtscreen.h"

using testpty::CallerLine;
using testpty::Options;
using testpty::Process;
using testpty::VtScreen;

namespace {

// The script runs under /bin/sh -c and the other options keep their defaults, so a test changes
// size, caller line or terminal on the returned Options before it constructs the Process.
Options shell(const std::string& script) {
  Options o;
  o.program = "/bin/sh";
  o.args = {"-c", script};
  return o;
}

}  // namespace

TEST(Harness, ScreenShowsTextColoursAndCursorOfTheChild) {
  // The shade character is printed last, so once it is seen all the earlier output is there too;
  // the sleep keeps the child alive for SIGTERM to end.
  Process p(shell("printf '\\033[2J\\033[3;5H\\033[31mred\\033[1;34m blue \\342\\226\\222'; sleep 5"));
  ASSERT_TRUE(p.waitSysopText("\xe2\x96\x92"));
  VtScreen s;
  s.feed(p.sysopOutput());
  EXPECT_EQ(s.row(3), "    red blue \xe2\x96\x92") << s.dump();
  // Colours use the PC order, not the escape code's: 31 gives 4, and 34 gives 1, plus 8 for bold.
  EXPECT_EQ(s.fg(3, 5), 4);   // red
  EXPECT_EQ(s.fg(3, 9), 9);   // bold blue reads as light blue
  EXPECT_EQ(s.bg(3, 5), -1);
  EXPECT_EQ(s.cursorRow(), 3);
  // From column 5, "red" takes 5 to 7, " blue " 8 to 13 and the shade 14, which leaves the cursor
  // at 15.
  EXPECT_EQ(s.cursorCol(), 15);
  p.sendSignal(SIGTERM);
  auto st = p.waitExit();
  EXPECT_EQ(st.signal, SIGTERM);
}

TEST(Harness, ChildGetsTheTerminalSizeAndEnvironment) {
  Options o = shell("stty size; echo \"$TERM $LANG $EXTRA\"");
  o.rows = 25;
  o.cols = 80;
  o.env = {"EXTRA=yes"};
  Process p(o);
  auto st = p.waitExit();
  ASSERT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_NE(p.sysopOutput().find("25 80"), std::string::npos) << p.sysopOutput();
  EXPECT_NE(p.sysopOutput().find("xterm-256color C.UTF-8 yes"), std::string::npos);
}

TEST(Harness, KeysTypedAtTheTerminalReachTheChild) {
  Process p(shell("read line; echo \"got:$line\"; exit 3"));
  // The terminal turns CR into the newline that read waits for; "got:" tells the child's answer
  // from the terminal's echo.
  p.typeSysop("hello\r");
  auto st = p.waitExit();
  EXPECT_EQ(st.code, 3);
  EXPECT_NE(p.sysopOutput().find("got:hello"), std::string::npos);
}

TEST(Harness, CallerLineCarriesBytesBothWays) {
  for (CallerLine line : {CallerLine::socketpair, CallerLine::pipes, CallerLine::pty}) {
    // head stops after three bytes, so no end of input is needed, and the capitals prove the bytes
    // went through the child rather than being echoed.
    Options o = shell("head -c 3 | tr a-z A-Z; echo sysop >&2");
    o.caller = line;
    Process p(o);
    p.sendCaller("abc");
    EXPECT_TRUE(p.waitCallerText("ABC")) << static_cast<int>(line);
    auto st = p.waitExit();
    EXPECT_EQ(st.code, 0);
    EXPECT_NE(p.sysopOutput().find("sysop"), std::string::npos);
  }
}

TEST(Harness, ClosingTheCallerSideEndsTheChildsInput) {
  Options o = shell("cat >/dev/null; echo eof >&2");
  o.caller = CallerLine::pipes;
  Process p(o);
  p.sendCaller("xyz");
  p.closeCaller();
  EXPECT_TRUE(p.waitSysopText("eof"));
  EXPECT_EQ(p.waitExit().code, 0);
}

TEST(Harness, NoTerminalMeansNoControllingTerminal) {
  // A failed redirection on exec ends the shell, so it is tried in a subshell.
  Options o = shell("if (exec </dev/tty) 2>/dev/null; then echo has-tty; else echo no-tty; fi");
  o.sysopTerminal = false;
  Process p(o);
  auto st = p.waitExit();
  EXPECT_EQ(st.code, 0);
  EXPECT_NE(p.sysopOutput().find("no-tty"), std::string::npos) << p.sysopOutput();
}

TEST(Harness, TermiosAfterExitTellsWhetherTheTerminalWasRestored) {
  {
    Process p(shell("stty raw -echo"));
    p.waitExit();
    EXPECT_FALSE(p.terminalRestored());
    EXPECT_EQ(p.sysopTermios().c_lflag & ECHO, 0u);
  }
  {
    Process p(shell("s=$(stty -g); stty raw -echo; stty \"$s\""));
    p.waitExit();
    EXPECT_TRUE(p.terminalRestored());
  }
}

TEST(Harness, AHangingChildIsKilledAtTheTimeout) {
  Process p(shell("sleep 30"));
  // The wait reports both its own timeout and the SIGKILL that ended the child.
  auto st = p.waitExit(200);
  EXPECT_TRUE(st.timedOut);
  EXPECT_EQ(st.signal, SIGKILL);
}

TEST(Harness, CallerBytesAreReadAsCodePage437) {
  VtScreen s;
  // Byte 01 must show as a glyph, not act as a control code; the 0 in the second colour code drops
  // the bold yellow.
  s.feedCp437("\x1b[2J\x1b[1;1H\x1b[1;33m\xdb\xb0\x01 ok\r\n\x1b[0;44mx");
  EXPECT_EQ(s.row(1), "\xe2\x96\x88\xe2\x96\x91\xe2\x98\xba ok");
  EXPECT_EQ(s.fg(1, 1), 14);  // yellow
  EXPECT_EQ(s.bg(2, 1), 1);   // blue
  EXPECT_EQ(s.cursorRow(), 2);
}
