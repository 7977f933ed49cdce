// What the end-to-end tests of the door share: the binaries, the two ways the
// door is started (by BBS software for a call, by the sysop in local mode),
// the texts a call waits for and the usual end of a call.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/pty.h"
#include "support/search.h"

namespace testsupport {

constexpr char kDoor[] = QUILL_BINARY_DIR "/quilbord";
constexpr char kQuconf[] = QUILL_BINARY_DIR "/quconf";
constexpr int kWait = 15000;  // only bounds a hang

// Texts of a call: the add question as the default settings have it, the
// colour question and the pause after the wall.
constexpr char kAddQuestion[] = "Ya wanna add a line? ";
constexpr char kColourQuestion[] = "Choose a color (1-F): ";
constexpr char kPause[] = "[Slap A Key]";

// The door on a sysop's terminal of 80x25: in local mode, or with a drop
// file among args on a call the sysop watches.
inline testpty::Options doorOnTerminal(const std::vector<std::string>& args = {}) {
  testpty::Options o;
  o.program = kDoor;
  o.args = args;
  return o;
}

// The door as BBS software runs it for the call the DOOR.SYS of the current
// directory describes: no terminal, the caller on `line`.
inline testpty::Options bbsCall(testpty::CallerLine line = testpty::CallerLine::socketpair) {
  testpty::Options o;
  o.program = kDoor;
  o.args = {"DOOR.SYS"};
  o.sysopTerminal = false;
  o.caller = line;
  return o;
}

// The door as a sysop's script runs one of its commands: no terminal, and
// standard input and output on pipes, so callerOutput() is what it printed
// on standard output and sysopOutput() what it said on standard error.
inline testpty::Options sysopScript(const std::vector<std::string>& args) {
  testpty::Options o;
  o.program = kDoor;
  o.args = args;
  o.sysopTerminal = false;
  o.caller = testpty::CallerLine::pipes;
  return o;
}

// A call as BBS software runs it (with env added to its environment),
// waiting at the add question.
inline std::unique_ptr<testpty::Process> startCall(const std::vector<std::string>& env = {}) {
  testpty::Options o = bbsCall();
  o.env = env;
  auto call = std::make_unique<testpty::Process>(o);
  EXPECT_TRUE(call->waitCallerText(kAddQuestion, kWait)) << call->sysopOutput();
  return call;
}

// A sysop's command without a terminal; what it said and its exit code.
inline std::pair<std::string, int> sysopCommand(const std::vector<std::string>& args) {
  testpty::Options o;
  o.program = kDoor;
  o.args = args;
  o.sysopTerminal = false;
  testpty::Process p(o);
  const testpty::ExitStatus end = p.waitExit(kWait);
  EXPECT_TRUE(end.exited) << p.sysopOutput();
  return {p.sysopOutput(), end.code};
}

// `quilbord --attach`, with the call's id when one is given, on an 80x25 pty.
inline std::unique_ptr<testpty::Process> attachSysop(const std::vector<std::string>& id = {}) {
  testpty::Options o;
  o.program = kDoor;
  o.args = {"--attach"};
  o.args.insert(o.args.end(), id.begin(), id.end());
  return std::make_unique<testpty::Process>(o);
}

struct Ran {
  int code = -1;    // -1: ended by a signal or killed after kWait
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a sysop's command in the current directory to its end.
inline Ran runSysop(const std::vector<std::string>& args) {
  testpty::Process p(sysopScript(args));
  const testpty::ExitStatus end = p.waitExit(kWait);
  return {end.exited ? end.code : -1, p.callerOutput(), p.sysopOutput()};
}

// Waits until text has come down the caller's line (reached the sysop's
// terminal) `times` times in all.
inline bool callerSaw(testpty::Process& p, const std::string& text, int times) {
  return p.waitCaller([&](const std::string& out) { return countOf(out, text) >= times; }, kWait);
}
inline bool sysopSaw(testpty::Process& p, const std::string& text, int times) {
  return p.waitSysop([&](const std::string& out) { return countOf(out, text) >= times; }, kWait);
}

// The caller declines at the add question and leaves at the final screen's
// pause, as in any call: the door returns to the BBS with code 0.
inline void declineAndLeave(testpty::Process& call) {
  call.sendCaller("\r");
  ASSERT_TRUE(call.waitCallerText(kPause, kWait)) << call.callerOutput();
  call.sendCaller(" ");
  const testpty::ExitStatus end = call.waitExit(kWait);
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 0);
}

}  // namespace testsupport
