// A call that runs headless (the caller on a socket pair, no terminal at all)
// lent a sysop's terminal by `quilbord --attach` on a pty of its own, and
// listed by `quilbord --calls`, with the real binaries.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/cputicks.h"
#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

using testpty::Options;
using testpty::Process;
using testpty::VtScreen;
using testsupport::attachSysop;
using testsupport::callerSaw;
using testsupport::cpuTicks;
using testsupport::declineAndLeave;
using testsupport::kAddQuestion;
using testsupport::kColourQuestion;
using testsupport::kDoor;
using testsupport::kPause;
using testsupport::kWait;
using testsupport::startCall;
using testsupport::sysopCommand;
const std::string kCtrlBracket = "\x1d";

std::vector<std::string> socketsIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("quilbord-", 0) == 0) names.push_back(name);
  }
  return names;
}

bool screenShows(const std::string& output, int row, const std::string& text) {
  VtScreen s;
  s.feed(output);
  return s.row(row).find(text) != std::string::npos;
}

// The renderer moves the cursor over blanks, so texts are read off the screen.
bool waitScreenText(Process& sysop, const std::string& text) {
  return sysop.waitSysop(
      [&](const std::string& out) {
        VtScreen s;
        s.feed(out);
        return s.dump().find(text) != std::string::npos;
      },
      kWait);
}

// Alt-J, and the terminal handed to the shell in its normal mode: what is
// typed from then on is the shell's, not the door's; a command runs.
bool openShell(Process& sysop) {
  sysop.typeSysop("\x1bj");
  if (!sysop.waitSysop(
          [](const std::string& out) {
            const size_t heading = out.rfind("Sysop DOS Shell Function:");
            return heading != std::string::npos && out.find("\x1b[?1049l", heading) != std::string::npos;
          },
          kWait))
    return false;
  sysop.typeSysop("echo STARTED-$((2*3))\r");
  return sysop.waitSysopText("STARTED-6", kWait);
}

// The attach caller's DOOR.SYS with these minutes left on line 19.
std::string doorSysWithMinutes(const std::string& minutes) {
  std::string text = testsupport::doorSys("attach caller", "COM1", "3");
  size_t at = 0;
  for (int line = 1; line < 19; ++line) at = text.find("\r\n", at) + 2;
  return text.replace(at, text.find("\r\n", at) - at, minutes);
}

class Attach : public testing::Test {
 protected:
  testsupport::TempDir dir;

  void SetUp() override {
    testsupport::writePicture();
    testsupport::writeFile("DOOR.SYS", testsupport::doorSys("attach caller", "COM1", "3"));
  }

  // The attached terminal shows the wall and the status line with the caller's name.
  static bool showsTheCall(Process& sysop) {
    return sysop.waitSysop(
        [](const std::string& out) {
          return screenShows(out, 25, "Attach Caller") && screenShows(out, 1, "Quillboard v1.0");
        },
        kWait);
  }

  // The caller says yes, to the colour question, where the hot keys work.
  static bool toTheColourQuestion(Process& call) {
    call.sendCaller("Y\r");
    return call.waitCallerText(kColourQuestion, kWait);
  }
};

TEST_F(Attach, ListWatchChatDetachAndTheCallFinishes) {
  auto call = startCall();
  ASSERT_TRUE(toTheColourQuestion(*call));

  const auto [list, listCode] = sysopCommand({"--calls"});
  EXPECT_EQ(listCode, 0);
  EXPECT_NE(list.find("3        Attach Caller"), std::string::npos) << list;
  EXPECT_NE(list.find("30 min"), std::string::npos) << list;
  EXPECT_NE(list.find(std::to_string(call->pid())), std::string::npos) << list;

  call->pump();
  const size_t callerSeen = call->callerOutput().size();
  // From starting the command to the whole screen shown: the command's own
  // start-up, the list, the door's next wait and one drawing.
  const auto started = std::chrono::steady_clock::now();
  auto sysop = attachSysop({"3"});
  ASSERT_TRUE(showsTheCall(*sysop)) << sysop->sysopOutput();
  const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  std::printf("attach: the screen was shown %lld ms after the command started\n",
              static_cast<long long>(latency.count()));
  EXPECT_LT(latency.count(), 1000);
  EXPECT_NE(sysop->sysopOutput().find("Ctrl-] gives the terminal back"), std::string::npos);
  call->pump();
  EXPECT_EQ(call->callerOutput().size(), callerSeen) << "the caller sees nothing of the attach";
  {
    VtScreen s;
    s.feed(sysop->sysopOutput());
    EXPECT_NE(s.row(19).find("Choose a color"), std::string::npos) << s.dump();
  }

  // One attach at a time.
  auto second = attachSysop();
  const auto refused = second->waitExit(kWait);
  EXPECT_TRUE(refused.exited);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(second->sysopOutput().find("Another sysop is attached"), std::string::npos)
      << second->sysopOutput();
  EXPECT_TRUE(second->terminalRestored());

  // Ctrl-C is not the end of a call; Alt-C opens the chat on both screens.
  sysop->typeSysop("\x03");
  sysop->typeSysop("\x1b" "c");
  ASSERT_TRUE(call->waitCallerText("Sysop Chat Mode Entered", kWait)) << call->callerOutput();
  ASSERT_TRUE(waitScreenText(*sysop, "Sysop Chat Mode Entered"));
  // The chat drops the keys typed before it is ready; a dot typed until it
  // comes through says it is.
  const std::string greeting = "this is the Sysop.";
  ASSERT_TRUE(call->waitCallerText(greeting, kWait));
  const size_t greeted = call->callerOutput().rfind(greeting) + greeting.size();
  auto dotCame = [&](const std::string& o) { return o.find('.', greeted) != std::string::npos; };
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
  while (!dotCame(call->callerOutput()) && std::chrono::steady_clock::now() < giveUp) {
    sysop->typeSysop(".");
    call->waitCaller(dotCame, 200);
  }
  sysop->typeSysop("hi there");
  ASSERT_TRUE(call->waitCallerText("hi there", kWait)) << call->callerOutput();
  call->sendCaller("hello sysop");
  ASSERT_TRUE(waitScreenText(*sysop, "hi therehello sysop")) << sysop->sysopOutput();
  sysop->typeSysop("\x1b");  // a lone Esc ends the chat
  ASSERT_TRUE(call->waitCallerText("Sysop Chat Mode Ended.", kWait)) << call->callerOutput();
  ASSERT_TRUE(waitScreenText(*sysop, "Sysop Chat Mode Ended."));
  EXPECT_TRUE(call->running());
  EXPECT_TRUE(sysop->running());

  // Ctrl-] gives the terminal back as it was; the call goes on headless.
  sysop->typeSysop(kCtrlBracket);
  const auto detached = sysop->waitExit(kWait);
  ASSERT_TRUE(detached.exited) << sysop->sysopOutput();
  EXPECT_EQ(detached.code, 0);
  EXPECT_NE(sysop->sysopOutput().find("Detached: the call goes on."), std::string::npos);
  EXPECT_TRUE(sysop->terminalRestored());
  const std::string out = sysop->sysopOutput();
  EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h")) << "the normal screen again";

  // The caller finishes with a line on the wall, as without a sysop.
  ASSERT_TRUE(call->waitCallerText(kColourQuestion, kWait));
  call->sendCaller("c\r");
  ASSERT_TRUE(call->waitCallerText("Enter your line: ", kWait));
  call->sendCaller("hello wall\r");
  ASSERT_TRUE(call->waitCallerText("Is that what you want to save? ", kWait));
  call->sendCaller("\r");
  ASSERT_TRUE(call->waitCallerText(kPause, kWait));
  call->sendCaller(" ");
  ASSERT_TRUE(callerSaw(*call, kAddQuestion, 2));
  declineAndLeave(*call);
  EXPECT_NE(testsupport::readFile("quilbord.log").find("Debug: Program ended. Returned to BBS."),
            std::string::npos);

  EXPECT_TRUE(socketsIn(dir.path()).empty());
  EXPECT_EQ(sysopCommand({"--calls"}).first, "No calls in this door directory.\n");
}

TEST_F(Attach, TheCallEndingWhileAttachedGivesTheTerminalBack) {
  auto call = startCall();
  auto sysop = attachSysop();
  ASSERT_TRUE(showsTheCall(*sysop)) << sysop->sysopOutput();
  declineAndLeave(*call);
  const auto end = sysop->waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_NE(sysop->sysopOutput().find("The call has ended."), std::string::npos) << sysop->sysopOutput();
  EXPECT_TRUE(sysop->terminalRestored());
}

TEST_F(Attach, AFatalErrorWhileAttachedIsReportedOnTheTerminalAndInTheLog) {
  auto call = startCall();
  auto sysop = attachSysop();
  ASSERT_TRUE(showsTheCall(*sysop)) << sysop->sysopOutput();
  std::filesystem::remove("qugrn.ans");  // the next showing of the wall fails
  call->sendCaller("Y\rc\rgone picture\r\r");
  ASSERT_TRUE(call->waitCallerText(kPause, kWait)) << call->callerOutput();
  call->sendCaller(" ");
  const auto end = call->waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  EXPECT_NE(call->sysopOutput().find("File not found"), std::string::npos) << "standard error, the BBS's log";
  ASSERT_TRUE(sysop->waitExit(kWait).exited);
  const std::string& out = sysop->sysopOutput();
  const size_t report = out.find("File not found");
  ASSERT_NE(report, std::string::npos) << out;
  EXPECT_GT(report, out.rfind("\x1b[?1049l")) << "on the normal screen";
  EXPECT_NE(out.find("The call has ended.", report), std::string::npos);
  EXPECT_TRUE(sysop->terminalRestored());
}

// The time keys and Alt-X on the attached terminal: the list follows the
// clock as the status line does, and the sysop's end of the call is an end.
TEST_F(Attach, TheSysopsTimeKeysAndAltXWorkOnTheAttachedTerminal) {
  auto call = startCall();
  ASSERT_TRUE(toTheColourQuestion(*call));
  auto sysop = attachSysop();
  ASSERT_TRUE(showsTheCall(*sysop)) << sysop->sysopOutput();
  sysop->typeSysop("\x1b-");  // Alt-minus: 1,080 ticks, a little less than a minute
  ASSERT_TRUE(sysop->waitSysop([](const std::string& out) { return screenShows(out, 25, " 29 min."); }, kWait))
      << sysop->sysopOutput();
  const auto listed = sysopCommand({"--calls"}).first;
  EXPECT_NE(listed.find("  29 min"), std::string::npos) << listed;
  sysop->typeSysop("\x1bx");
  EXPECT_EQ(call->waitExit(kWait).code, 0);
  const auto end = sysop->waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_NE(sysop->sysopOutput().find("The call has ended."), std::string::npos) << sysop->sysopOutput();
  EXPECT_TRUE(sysop->terminalRestored());
}

TEST_F(Attach, ALostSysopTerminalLeavesTheCallHeadlessAndFreeForTheNext) {
  auto call = startCall();
  auto first = attachSysop();
  ASSERT_TRUE(showsTheCall(*first)) << first->sysopOutput();
  first->closeSysop();
  first->waitExit(kWait);

  auto next = attachSysop();
  ASSERT_TRUE(showsTheCall(*next)) << next->sysopOutput();
  next->typeSysop(kCtrlBracket);
  EXPECT_EQ(next->waitExit(kWait).code, 0);
  declineAndLeave(*call);
}

TEST_F(Attach, AResizeOfTheAttachedTerminalRedrawsWhatFits) {
  auto call = startCall();
  auto sysop = attachSysop();
  ASSERT_TRUE(showsTheCall(*sysop)) << sysop->sysopOutput();
  sysop->resizeSysop(20, 60);
  ASSERT_TRUE(sysop->waitSysop(
      [](const std::string& out) {
        VtScreen s(20, 60);
        s.feed(out);
        return s.row(20).empty() && s.text(3, 60, 1) == "\u2550";
      },
      kWait))
      << sysop->sysopOutput();
  sysop->typeSysop(kCtrlBracket);
  EXPECT_EQ(sysop->waitExit(kWait).code, 0);
  declineAndLeave(*call);
}

// The shell runs in the attach command's session, in the foreground of the
// terminal: with job control, and Ctrl-C stops what it runs, not the call.
TEST_F(Attach, AltJRunsAShellWithJobControlOnTheAttachedTerminalAndComesBack) {
  auto call = startCall();
  ASSERT_TRUE(toTheColourQuestion(*call));
  auto sysop = attachSysop();
  ASSERT_TRUE(showsTheCall(*sysop)) << sysop->sysopOutput();
  ASSERT_TRUE(openShell(*sysop)) << sysop->sysopOutput();
  // Ctrl-C reaches the shell's foreground, whether it stops the sleep or the
  // line being typed; outside the terminal's session it would reach neither.
  sysop->typeSysop("sleep 1000\r");
  sysop->typeSysop("\x03");
  sysop->typeSysop("echo AFTER-$((6*7))\r");
  ASSERT_TRUE(sysop->waitSysopText("AFTER-42", kWait)) << sysop->sysopOutput();
  EXPECT_EQ(sysop->sysopOutput().find("no job control"), std::string::npos) << sysop->sysopOutput();
  sysop->typeSysop("exit\r");
  ASSERT_TRUE(call->waitCallerText("The Sysop has Returned from DOS", kWait)) << call->callerOutput();
  const size_t back = sysop->sysopOutput().size();
  ASSERT_TRUE(sysop->waitSysop(
      [&](const std::string& out) { return out.size() > back && screenShows(out, 25, "Attach Caller"); },
      kWait))
      << sysop->sysopOutput();
  sysop->typeSysop(kCtrlBracket);
  EXPECT_EQ(sysop->waitExit(kWait).code, 0);
  EXPECT_TRUE(sysop->terminalRestored());
  call->sendCaller("c\rshell line\r\r");
  ASSERT_TRUE(call->waitCallerText(kPause, kWait));
  call->sendCaller(" ");
  ASSERT_TRUE(callerSaw(*call, kAddQuestion, 2));
  declineAndLeave(*call);
}

// The call ends while the sysop is in the shell of Alt-J: at once, without
// waiting for the shell, which is the sysop's and runs on in --attach; the
// attach says the call has ended once the shell exits. The door's end by a
// signal, the caller's hang-up, and the time used up.
TEST_F(Attach, TheCallEndingDuringTheShellEndsAtOnceAndLeavesTheShellRunning) {
  struct Case {
    const char* what;
    const char* minutes;
    int code;
  };
  // The time limit: a call of one minute ends some 61 seconds in.
  for (const Case& c : {Case{"SIGTERM", "30", 128 + SIGTERM}, Case{"hang-up", "30", 0}, Case{"time", "1", 0}}) {
    SCOPED_TRACE(c.what);
    testsupport::writeFile("DOOR.SYS", doorSysWithMinutes(c.minutes));
    auto call = startCall();
    ASSERT_TRUE(toTheColourQuestion(*call));
    auto sysop = attachSysop();
    ASSERT_TRUE(showsTheCall(*sysop)) << sysop->sysopOutput();
    ASSERT_TRUE(openShell(*sysop)) << sysop->sysopOutput();
    if (std::string(c.what) == "SIGTERM") call->sendSignal(SIGTERM);
    if (std::string(c.what) == "hang-up") call->closeCaller();
    const auto end = call->waitExit(std::string(c.what) == "time" ? 90000 : kWait);
    ASSERT_TRUE(end.exited) << "the door waited for the sysop's shell";
    EXPECT_EQ(end.code, c.code);
    EXPECT_TRUE(socketsIn(dir.path()).empty());

    ASSERT_TRUE(sysop->running());
    sysop->typeSysop("echo STILL-$((5*5))\r");
    ASSERT_TRUE(sysop->waitSysopText("STILL-25", kWait)) << sysop->sysopOutput();
    EXPECT_EQ(sysop->sysopOutput().find("The call has ended."), std::string::npos);
    sysop->typeSysop("exit\r");
    const auto attachEnd = sysop->waitExit(kWait);
    ASSERT_TRUE(attachEnd.exited) << sysop->sysopOutput();
    EXPECT_EQ(attachEnd.code, 0);
    EXPECT_NE(sysop->sysopOutput().find("The call has ended."), std::string::npos);
    EXPECT_TRUE(sysop->terminalRestored());
  }
}

// The door killed outright cannot hang the shell up, and a shell that
// ignores the hang-up runs on: the attach command waits for it without
// spinning, then gives the terminal back.
TEST_F(Attach, AShellThatOutlivesAKilledDoorIsWaitedForWithoutSpinning) {
  auto call = startCall();
  ASSERT_TRUE(toTheColourQuestion(*call));
  auto sysop = attachSysop();
  ASSERT_TRUE(showsTheCall(*sysop)) << sysop->sysopOutput();
  ASSERT_TRUE(openShell(*sysop)) << sysop->sysopOutput();
  sysop->typeSysop("trap '' HUP; echo TRAPPED-$((3*3))\r");
  ASSERT_TRUE(sysop->waitSysopText("TRAPPED-9", kWait)) << sysop->sysopOutput();
  call->sendSignal(SIGKILL);
  ASSERT_EQ(call->waitExit(kWait).signal, SIGKILL);
  const long before = cpuTicks(sysop->pid());
  sysop->typeSysop("sleep 1; echo SLEPT-$((2*4))\r");
  ASSERT_TRUE(sysop->waitSysopText("SLEPT-8", kWait)) << sysop->sysopOutput();
  const long used = cpuTicks(sysop->pid()) - before;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "ticks of processor time over the shell's second";
  sysop->typeSysop("exit\r");
  const auto end = sysop->waitExit(kWait);
  ASSERT_TRUE(end.exited) << sysop->sysopOutput();
  EXPECT_EQ(end.code, 0);
  EXPECT_NE(sysop->sysopOutput().find("The call has ended."), std::string::npos);
  EXPECT_TRUE(sysop->terminalRestored());
}

TEST_F(Attach, TheCommandNamesTheCallOrSaysWhyNot) {
  EXPECT_EQ(sysopCommand({"--attach"}), std::make_pair(std::string("No calls in this door directory.\n"), 1));
  auto node3 = startCall();
  testsupport::writeFile("DOOR.SYS", testsupport::doorSys("second caller", "COM2", "4"));
  auto node4 = startCall();

  const auto [several, severalCode] = sysopCommand({"--attach"});
  EXPECT_EQ(severalCode, 1);
  EXPECT_NE(several.find("Several calls: name one with quilbord --attach ID."), std::string::npos) << several;
  EXPECT_NE(several.find("Attach Caller"), std::string::npos) << several;
  EXPECT_NE(several.find("Second Caller"), std::string::npos) << several;
  const auto [unknown, unknownCode] = sysopCommand({"--attach", "9"});
  EXPECT_EQ(unknownCode, 1);
  EXPECT_NE(unknown.find("No call with ID 9 in this door directory."), std::string::npos) << unknown;
  // Without a terminal there is nothing to lend, even with the call named.
  const auto [noTerminal, noTerminalCode] = sysopCommand({"--attach", std::to_string(node4->pid())});
  EXPECT_EQ(noTerminalCode, 1);
  EXPECT_NE(noTerminal.find("must be run in a terminal"), std::string::npos) << noTerminal;

  auto sysop = attachSysop({"4"});
  ASSERT_TRUE(sysop->waitSysop([](const std::string& out) { return screenShows(out, 25, "Second Caller"); },
                               kWait))
      << sysop->sysopOutput();
  sysop->typeSysop(kCtrlBracket);
  EXPECT_EQ(sysop->waitExit(kWait).code, 0);
  declineAndLeave(*node3);
  declineAndLeave(*node4);
}

TEST_F(Attach, AVeryLongNameIsListedCut) {
  testsupport::writeFile("DOOR.SYS", testsupport::doorSys("long " + std::string(600, 'n'), "COM1", "3"));
  auto call = startCall();
  const auto [list, code] = sysopCommand({"--calls"});
  EXPECT_EQ(code, 0);
  EXPECT_NE(list.find("Long N" + std::string(122, 'n') + " "), std::string::npos) << list;
  call->sendSignal(SIGTERM);
  call->waitExit(kWait);
}

// A door directory the door may not write (its files may be): the call goes
// on without an attach socket, and says why once, on standard error (the
// BBS's log) and in its own log.
TEST_F(Attach, ADoorDirectoryTheDoorCannotWriteIsSaidOnceOnStandardErrorAndInTheLog) {
  for (const char* file : {"quilbord.log", "quilbord.qwb", "quilbord.cfg"}) testsupport::writeFile(file, "");
  Options o = testsupport::bbsCall();
  if (geteuid() == 0) {  // root writes any directory: the door runs as the BBS's user
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
    o.program = "/usr/bin/setpriv";
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", kDoor, "DOOR.SYS"};
  }
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                               std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  Process call(o);
  ASSERT_TRUE(call.waitCallerText(kAddQuestion, kWait)) << call.sysopOutput();
  const std::string said =
      "No attach socket: the door directory is not writable (Permission denied); --calls and --attach cannot "
      "reach this call";
  EXPECT_EQ(testsupport::countOf(call.sysopOutput(), "quilbord: " + said + "\n"), 1) << call.sysopOutput();
  EXPECT_TRUE(socketsIn(dir.path()).empty());
  declineAndLeave(call);
  const std::string log = testsupport::readFile("quilbord.log");
  EXPECT_EQ(testsupport::countOf(log, "> " + said + "\r\n"), 1) << log;
  EXPECT_LT(log.find("User Name: "), log.find(said)) << "after the call's first entries";
}

// How a child process that connects to the call's socket as another user
// and asks for the list fares.
enum Fare { kNoConnection = 10, kDoorRefused, kAnswered, kBroken };
int connectAs(const std::string& socketPath, bool keepRootFiles) {
  const pid_t child = fork();
  if (child == 0) {
    const uid_t nobody = 65534;
    if (setresgid(nobody, nobody, nobody) != 0) _exit(kBroken);
    // Keeping the saved user root lets the child take back root's file
    // access alone, so only the door's own check stands in its way.
    if (setresuid(nobody, nobody, keepRootFiles ? 0 : nobody) != 0) _exit(kBroken);
    if (keepRootFiles) setfsuid(0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(kNoConnection);
    if (send(fd, "list", 4, MSG_NOSIGNAL) != 4) _exit(kBroken);
    char reply[512];
    const ssize_t n = recv(fd, reply, sizeof reply, 0);
    if (n > 0 && std::string(reply, static_cast<size_t>(n)) == "refused") _exit(kDoorRefused);
    _exit(n > 0 ? kAnswered : kBroken);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Attach, AnotherUserIsRefusedByTheSocketsModeAndByThePeersCredentials) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  // The directory open to all, so the socket's own mode is what keeps others out.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
  auto call = startCall();
  const std::vector<std::string> sockets = socketsIn(dir.path());
  ASSERT_EQ(sockets.size(), 1u);
  const std::string path = (dir.path() / sockets[0]).string();
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(connectAs(path, false), kNoConnection);
  EXPECT_EQ(connectAs(path, true), kDoorRefused);
  // The door goes on serving its own user.
  EXPECT_NE(sysopCommand({"--calls"}).first.find("Attach Caller"), std::string::npos);
  declineAndLeave(*call);
}

TEST_F(Attach, ASocketLeftByAKilledDoorIsRemovedByTheNextStartAndByTheList) {
  auto killed = startCall();
  const std::vector<std::string> left = socketsIn(dir.path());
  ASSERT_EQ(left.size(), 1u);
  killed->sendSignal(SIGKILL);
  killed->waitExit(kWait);
  ASSERT_TRUE(std::filesystem::exists(dir.path() / left[0]));

  auto next = startCall();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / left[0]));
  EXPECT_EQ(socketsIn(dir.path()).size(), 1u);
  next->sendSignal(SIGKILL);
  next->waitExit(kWait);
  EXPECT_EQ(sysopCommand({"--calls"}).first, "No calls in this door directory.\n");
  EXPECT_TRUE(socketsIn(dir.path()).empty());
}

}  // namespace
