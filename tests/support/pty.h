// Runs a real program for an end-to-end test: on a pseudo-terminal of its own
// (the sysop's terminal) or with no controlling terminal at all, optionally
// with the caller's line on its standard input and output.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

namespace testpty {

// What the child finds on its standard input and output as the caller's line.
enum class CallerLine {
  none,        // stdin/stdout are the sysop's terminal (or /dev/null without one)
  socketpair,  // one bidirectional socket
  pipes,       // a pipe in each direction
  pty,         // a second pseudo-terminal, set raw before the child starts (see callerRaw)
  tcp,         // a TCP connection over the loopback, which the test can reset
};

struct Options {
  std::string program;             // path of the binary
  std::vector<std::string> args;   // arguments after argv[0]
  std::string cwd;                 // working directory; empty keeps the test's
  // Changes to the inherited environment, applied after TERM=xterm-256color
  // and LANG=C.UTF-8: "NAME=value" sets, a bare "NAME" removes.
  std::vector<std::string> env;
  bool sysopTerminal = true;       // false: setsid() without any terminal
  int rows = 25;
  int cols = 80;
  CallerLine caller = CallerLine::none;
  // A socket caller (socketpair or tcp) only: >= 0 puts the child's side on
  // this descriptor instead, with its standard input and output on
  // /dev/null, as a BBS hands a socket over in DOOR32.SYS. The test keeps a
  // copy of that side open, as the BBS does (handedCopy()).
  int callerDescriptor = -1;
  // Caller on a pty only: false leaves its terminal in the default (cooked)
  // mode, as a BBS hands it over; true makes the caller's pty the child's
  // controlling terminal (needs sysopTerminal = false), as under BBS software.
  bool callerRaw = true;
  bool callerControlling = false;
  // With a sysop's terminal: false runs the program under a parent that holds
  // the session and ignores SIGHUP (as nohup or make would), so the
  // terminal's hang-up sends the program no SIGHUP. Signals from the test and
  // its kill at the end go to the pair's process group.
  bool sessionLeader = true;
  // With a sysop's terminal: false switches its echo off before the child
  // starts, so that all its output is the child's.
  bool sysopEcho = true;
  // The caller has hung up before the child starts: the test's side of the
  // line is closed first (a pty's master; both ends the test holds of pipes
  // or a socket).
  bool callerGoneAtStart = false;
  // The child inherits descriptors it has no use for, as WWIV hands its
  // doors: a listening socket, a lock file and a pipe, at kStrayDescriptors.
  bool strayDescriptors = false;
};

constexpr int kStrayDescriptors[] = {3, 6, 7, 8};

struct ExitStatus {
  bool timedOut = false;  // killed with SIGKILL by waitExit
  bool exited = false;    // ended by exit(): code is valid
  int code = -1;
  int signal = 0;         // ended by this signal
};

class Process {
 public:
  explicit Process(const Options& options);
  ~Process();  // kills the child if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }

  // Bytes typed at the sysop's terminal / sent down the caller's line.
  void typeSysop(const std::string& bytes);
  void sendCaller(const std::string& bytes);
  // Hangs up the caller's side: every descriptor of it that the test holds is closed.
  void closeCaller();
  // From now on nothing more is read from the caller's line: a peer that has
  // stopped reading (a full socket window, a terminal held by XOFF).
  void holdCaller() { callerHeld_ = true; }
  // The sysop's terminal stops taking output (a dead ssh link, a terminal
  // held by XOFF): nothing more is read from it and its output is stopped,
  // so the child's writes to it go nowhere; releaseSysop() starts both again.
  void holdSysop();
  void releaseSysop();
  // Hangs up the sysop's terminal: the test closes both its sides.
  void closeSysop();
  // Resets the caller's TCP connection (a close that sends RST).
  void resetCaller();
  // What was typed at the sysop's terminal and nobody has read yet: the
  // test reads the terminal's input queue itself (without waiting). In the
  // terminal's canonical mode only whole lines can be read.
  std::string unreadSysopInput();
  // The test's copy of the side handed over on callerDescriptor; -1 without one.
  int handedCopy() const { return handedCopy_; }

  // Reads whatever has arrived, without waiting.
  void pump();
  // Everything that reached the sysop's terminal (without a terminal: the
  // child's stderr, and stdout too when there is no caller's line), and
  // everything the child sent down the caller's line, since the start.
  const std::string& sysopOutput() const { return sysop_; }
  const std::string& callerOutput() const { return caller_; }

  // Reads until the predicate holds on the accumulated output; false after
  // the timeout or when the child has ended and nothing more can arrive.
  bool waitSysop(const std::function<bool(const std::string&)>& pred, int timeoutMs = 10000);
  bool waitSysopText(const std::string& needle, int timeoutMs = 10000);
  bool waitCaller(const std::function<bool(const std::string&)>& pred, int timeoutMs = 10000);
  bool waitCallerText(const std::string& needle, int timeoutMs = 10000);

  // Gives the sysop's terminal a new size; the kernel tells the child (SIGWINCH).
  void resizeSysop(int rows, int cols);

  void sendSignal(int sig);
  bool running();  // false once the child has ended (reaps it)

  // Waits for the end while still reading its output; kills it after the timeout.
  ExitStatus waitExit(int timeoutMs = 10000);

  // The sysop's terminal settings as the child left them, and as they were
  // before it started. The test keeps the terminal open, so they stay
  // readable after the child has ended.
  termios sysopTermios() const;
  const termios& initialTermios() const { return initial_; }
  // True when the modes a program changes for raw input (line discipline,
  // echo, signals, input and output processing, VMIN/VTIME) are as before.
  bool terminalRestored() const;

  // The caller's pty settings now, and before the child started (caller on a
  // pty only; readable until closeCaller()).
  termios callerTermios() const;
  const termios& initialCallerTermios() const { return callerInitial_; }

 private:
  bool waitFor(const std::function<bool()>& done, int timeoutMs);
  void readInto(int fd, std::string& into, bool& atEnd);
  void reap(bool block);

  pid_t pid_ = -1;
  pid_t signalTarget_ = -1;  // pid_, or its process group
  bool ended_ = false;
  int rawStatus_ = 0;
  int sysopFd_ = -1;     // pty master, or the read end of the output pipe
  int sysopSlave_ = -1;  // held open so the terminal outlives the child
  int callerRead_ = -1;
  int callerWrite_ = -1;  // same as callerRead_ for a socket or pty
  int callerSlave_ = -1;  // the caller pty's slave, held like sysopSlave_
  int handedCopy_ = -1;
  bool sysopEnd_ = false;   // nothing more can arrive on that side
  bool callerEnd_ = false;
  bool callerHeld_ = false;
  bool sysopHeld_ = false;
  std::string sysop_;
  std::string caller_;
  termios initial_{};
  termios callerInitial_{};
};

}  // namespace testpty
