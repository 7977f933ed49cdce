/*
 * Runs a program as a child process on a pseudo terminal or pipes, with a caller's line beside it,
 * and lets a test play both the sysop and the caller. The constructor makes every descriptor,
 * forks, and keeps the test's ends non-blocking. From then on output is gathered into two growing
 * strings by pump, which the wait functions call through waitFor until their condition holds, the
 * child ends or time runs out. The exit status is collected once by reap and kept, and the
 * destructor kills a child that is still running.
 */
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testpty {

namespace {

// Reads errno for its text, so it has to be called before anything else can change errno.
[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string("testpty: ") + what + ": " + std::strerror(errno));
}

// A connected pair of TCP sockets over the loopback: [0] the caller's, [1] the child's.
void tcpPair(int sv[2]) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks a free one; getsockname then writes it back into at,
  // which is the address connect uses.
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
    fail("tcp listener");
  sv[0] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The kernel completes the connection into the listen queue, so connect returns before accept4
  // is called and one thread can do both.
  if (sv[0] < 0 || connect(sv[0], reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) fail("tcp connect");
  sv[1] = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (sv[1] < 0) fail("tcp accept");
  close(listener);
}

// readInto reads until the descriptor has nothing more, which on a blocking one would hang the
// test.
void setNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) fail("fcntl");
}

// Setting the variable to -1 makes a second call do nothing, instead of closing whatever has been
// given the same number since.
void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The child's environment: the test's own, with the terminal defaults and the changes.
std::vector<std::string> buildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // "NAME=value" replaces the variable and a bare "NAME" only removes it. The comparison includes
  // the '=', so a change to TERM leaves TERMINFO alone.
  auto apply = [&env](const std::string& change) {
    std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&name](const std::string& e) {
      return e.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (change.find('=') != std::string::npos) env.push_back(change);
  };
  apply("TERM=xterm-256color");
  apply("LANG=C.UTF-8");
  // Applied last, so a test's own changes win over the two defaults.
  for (const auto& c : changes) apply(c);
  return env;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void childExec(const Options& o, char* const* argv, char* const* envp) {
  // The exit codes tell the failures apart: 126 for the directory, 127 for a program that could
  // not be started, 125 for the set-up around them.
  if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
  // Ignored signals and the signal mask both survive execve, so without these lines the program
  // would inherit whatever the test runner had set.
  for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(o.program.c_str(), argv, envp);
  _exit(127);
}

// The session leader of sessionLeader = false: deaf to the hang-up and to
// the signals the test sends the group, it reports the program's end as its own.
[[noreturn]] void leaderOf(const Options& o, char* const* argv, char* const* envp) {
  // Ignored before the fork, so there is no moment at which a signal to the group could end the
  // leader; childExec puts the defaults back for the program.
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) signal(sig, SIG_IGN);
  const pid_t program = fork();
  if (program < 0) _exit(125);
  if (program == 0) childExec(o, argv, envp);
  close_range(0, ~0U, 0);  // no copy of a side the test closes stays open here
  int status = 0;
  while (waitpid(program, &status, 0) < 0)
    if (errno != EINTR) _exit(125);
  // A program ended by a signal must look so to the test's waitpid, so the leader restores the
  // default action and sends itself the same signal. The 125 below is reached only if that does
  // not end it.
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

}  // namespace

Process::Process(const Options& o) {
  // The pieces of the child's world are all made before the fork.
  int sysopMaster = -1, sysopSlave = -1, outPipe[2] = {-1, -1};
  if (o.sysopTerminal) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(o.rows);
    ws.ws_col = static_cast<unsigned short>(o.cols);
    if (openpty(&sysopMaster, &sysopSlave, nullptr, nullptr, &ws) != 0) fail("openpty");
    // openpty cannot set close-on-exec itself. Without it the program would hold its own copy of
    // the master, and closing the test's copy would not hang up the terminal.
    fcntl(sysopMaster, F_SETFD, FD_CLOEXEC);
    fcntl(sysopSlave, F_SETFD, FD_CLOEXEC);
    if (!o.sysopEcho) {
      termios t{};
      if (tcgetattr(sysopSlave, &t) != 0) fail("tcgetattr");
      t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
      if (tcsetattr(sysopSlave, TCSANOW, &t) != 0) fail("tcsetattr");
    }
    // Taken after the echo change, so terminalRestored compares with the settings the child really
    // found.
    if (tcgetattr(sysopSlave, &initial_) != 0) fail("tcgetattr");
  } else if (pipe2(outPipe, O_CLOEXEC) != 0) {
    fail("pipe");
  }

  int childIn = -1, childOut = -1;  // the caller's line as the child sees it
  switch (o.caller) {
    case CallerLine::none:
      break;
    case CallerLine::socketpair:
    case CallerLine::tcp: {
      int sv[2];
      if (o.caller == CallerLine::tcp)
        tcpPair(sv);
      else if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        fail("socketpair");
      // One descriptor serves both directions here, while pipes have two; the closing code
      // compares the two members so that it does not close the same number twice.
      callerRead_ = callerWrite_ = sv[0];
      childIn = childOut = sv[1];
      // The test keeps the child's end open as well, so the child closing its own copy does not by
      // itself hang up the line. A value of 0 or more also selects the handed-over set-up after
      // the fork.
      if (o.callerDescriptor >= 0) handedCopy_ = sv[1];
      break;
    }
    case CallerLine::pipes: {
      int toChild[2], fromChild[2];
      if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) fail("pipe");
      callerWrite_ = toChild[1];
      childIn = toChild[0];
      callerRead_ = fromChild[0];
      childOut = fromChild[1];
      break;
    }
    case CallerLine::pty: {
      int m, s;
      if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0) fail("openpty");
      fcntl(m, F_SETFD, FD_CLOEXEC);
      fcntl(s, F_SETFD, FD_CLOEXEC);
      termios t;
      tcgetattr(s, &t);
      if (o.callerRaw) {
        cfmakeraw(&t);
        tcsetattr(s, TCSANOW, &t);
      }
      callerInitial_ = t;
      callerRead_ = callerWrite_ = m;
      // While the test holds the slave, the settings stay readable after the child has ended, and
      // the master does not report the end of the line just because the child is gone.
      callerSlave_ = s;
      childIn = childOut = s;
      break;
    }
  }

  // The test's side is closed before the fork, so the child finds its line hung up from its first
  // read. callerEnd_ keeps the waits from looking at it.
  if (o.callerGoneAtStart) {
    if (callerWrite_ != callerRead_) closeFd(callerWrite_);
    closeFd(callerRead_);
    callerWrite_ = -1;
    callerEnd_ = true;
  }

  // What WWIV leaves open for its doors: its listening socket, the node's
  // lock file, a pipe.
  int strays[4] = {-1, -1, -1, -1};
  if (o.strayDescriptors) {
    strays[0] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (strays[0] < 0 || bind(strays[0], reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(strays[0], 1) != 0)
      fail("stray listener");
    strays[1] = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (strays[1] < 0 || pipe2(strays + 2, O_CLOEXEC) != 0) fail("stray descriptors");
  }

  // Both stores are complete before pointers into them are taken, since a growing vector could
  // move its strings. Building them here also keeps memory allocation out of the child.
  std::vector<std::string> argStore{o.program};
  argStore.insert(argStore.end(), o.args.begin(), o.args.end());
  std::vector<std::string> envStore = buildEnvironment(o.env);
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);

  pid_ = fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    if (o.sysopTerminal) {
      if (login_tty(sysopSlave) != 0) _exit(125);  // new session, stdio on the pty
    } else {
      // A new session has no controlling terminal, and only a session leader without one can take
      // the caller's pty in the next line.
      setsid();
      if (o.callerControlling && o.caller == CallerLine::pty) ioctl(childIn, TIOCSCTTY, 0);
      dup2(o.caller == CallerLine::none ? devNull : childIn, 0);
      dup2(o.caller == CallerLine::none ? outPipe[1] : childOut, 1);
      // Standard error goes to the pipe whatever the caller's line is, so it is what the sysop's
      // side collects when there is no terminal.
      dup2(outPipe[1], 2);
    }
    // A handed-over line is reached only through the descriptor number in callerDescriptor;
    // standard input and output lead nowhere.
    if (handedCopy_ >= 0) {
      dup2(devNull, 0);
      dup2(devNull, 1);
      // dup2 onto itself would keep close-on-exec: clear it.
      if (childIn == o.callerDescriptor) fcntl(childIn, F_SETFD, 0);
      else dup2(childIn, o.callerDescriptor);
    } else if (o.caller != CallerLine::none) {
      // With a sysop's terminal this takes standard input and output off the pty, leaving standard
      // error on it.
      dup2(childIn, 0);
      dup2(childOut, 1);
    }
    // The copies made by dup2 are not close-on-exec, unlike the originals, so just these numbers
    // reach the program.
    if (o.strayDescriptors)
      for (int i = 0; i < 4; ++i) dup2(strays[i], kStrayDescriptors[i]);
    if (o.sysopTerminal && !o.sessionLeader) leaderOf(o, argv.data(), envp.data());
    childExec(o, argv.data(), envp.data());
  }
  // A negative number addresses a process group. With a leader in between, pid 500 becomes -500
  // and a signal reaches the program too; the leader ignores those it is deaf to, but SIGKILL ends
  // both.
  signalTarget_ = o.sysopTerminal && !o.sessionLeader ? -pid_ : pid_;

  closeFd(devNull);
  for (int& fd : strays) closeFd(fd);
  if (o.sysopTerminal) {
    sysopFd_ = sysopMaster;
    sysopSlave_ = sysopSlave;
  } else {
    sysopFd_ = outPipe[0];
    // As long as the test held the writing end, reading the pipe would never report its end.
    closeFd(outPipe[1]);
  }
  // The test drops its copies of the child's ends, except the two it keeps on purpose. For a
  // socket childOut equals childIn and is not closed again; for pipes both are closed.
  if (childIn >= 0 && childIn != callerSlave_ && childIn != handedCopy_) close(childIn);
  if (childOut >= 0 && childOut != childIn && childOut != callerSlave_) close(childOut);
  setNonBlocking(sysopFd_);
  if (callerRead_ >= 0) setNonBlocking(callerRead_);
  if (callerWrite_ >= 0 && callerWrite_ != callerRead_) setNonBlocking(callerWrite_);
}

// The child is killed and waited for first, so a test that fails halfway leaves neither a running
// program nor a zombie.
Process::~Process() {
  if (!ended_ && pid_ > 0) {
    kill(signalTarget_, SIGKILL);
    reap(true);
  }
  closeCaller();
  closeFd(handedCopy_);
  closeFd(sysopFd_);
  closeFd(sysopSlave_);
}

namespace {

// Goes on after a short write: if 4 of 10 bytes are taken, the next write offers the other 6. A
// full buffer is waited on in steps of 100 ms.
void writeAll(int fd, const std::string& bytes) {
  if (fd < 0) throw std::runtime_error("testpty: write to a closed side");
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      fail("write");
    }
  }
}

}  // namespace

// Without a terminal sysopFd_ is the reading end of a pipe, so there is nothing to type into.
void Process::typeSysop(const std::string& bytes) {
  if (sysopSlave_ < 0) throw std::runtime_error("testpty: the child has no sysop's terminal");
  writeAll(sysopFd_, bytes);
}

void Process::sendCaller(const std::string& bytes) { writeAll(callerWrite_, bytes); }

// What the child has already sent is gathered before the descriptors go, unless the caller's side
// is held. Calling it again does nothing, as all of them are -1 by then.
void Process::closeCaller() {
  if (!callerHeld_) readInto(callerRead_, caller_, callerEnd_);
  if (callerWrite_ != callerRead_) closeFd(callerWrite_);
  closeFd(callerRead_);
  callerWrite_ = -1;
  closeFd(callerSlave_);
}

void Process::resetCaller() {
  // Lingering for zero seconds makes close on a TCP socket send a reset instead of an orderly end.
  const linger now{1, 0};
  if (setsockopt(callerRead_, SOL_SOCKET, SO_LINGER, &now, sizeof now) != 0) fail("SO_LINGER");
  closeCaller();
}

std::string Process::unreadSysopInput() {
  if (sysopSlave_ < 0) throw std::runtime_error("testpty: the child has no sysop's terminal");
  // A descriptor of our own without O_NONBLOCK on the child's open file.
  const std::string path = "/proc/self/fd/" + std::to_string(sysopSlave_);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail("open the sysop's terminal");
  std::string unread;
  char buf[4096];
  // These reads take the bytes out of the terminal, so the child will not see them any more. In
  // line mode only finished lines are returned.
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) unread.append(buf, static_cast<size_t>(n));
  close(fd);
  return unread;
}

// Closing the only master hangs up the child's terminal. The output so far is gathered first, and
// sysopEnd_ stops later waits from polling the closed side.
void Process::closeSysop() {
  readInto(sysopFd_, sysop_, sysopEnd_);
  closeFd(sysopFd_);
  closeFd(sysopSlave_);
  sysopEnd_ = true;
}

// Needs a non-blocking descriptor. atEnd is never taken back, so a side that has ended is not read
// again.
void Process::readInto(int fd, std::string& into, bool& atEnd) {
  if (fd < 0 || atEnd) return;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // EAGAIN: nothing more for now. 0 or EIO: the other side is gone for good.
      if (n == 0 || errno == EIO) atEnd = true;
      return;
    }
  }
}

void Process::holdSysop() {
  if (sysopSlave_ < 0) throw std::runtime_error("testpty: the child has no sysop's terminal");
  // Gathered before the stop, so sysop_ holds what came up to this point; after that pump and the
  // poll in waitFor leave the side alone until releaseSysop.
  readInto(sysopFd_, sysop_, sysopEnd_);
  sysopHeld_ = true;
  // Output stopped as XOFF stops it: the kernel moves nothing more on.
  if (tcflow(sysopSlave_, TCOOFF) != 0) fail("tcflow");
}

void Process::releaseSysop() {
  if (tcflow(sysopSlave_, TCOON) != 0) fail("tcflow");
  sysopHeld_ = false;
}

void Process::pump() {
  if (!sysopHeld_) readInto(sysopFd_, sysop_, sysopEnd_);
  if (!callerHeld_) readInto(callerRead_, caller_, callerEnd_);
}

// waitpid can deliver the status only once, so it is stored and later calls return at once.
// Without block a child still running leaves everything unchanged.
void Process::reap(bool block) {
  if (ended_ || pid_ <= 0) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (r == pid_) {
    ended_ = true;
    rawStatus_ = status;
  }
}

bool Process::running() {
  reap(false);
  return !ended_;
}

void Process::resizeSysop(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // Setting the size on the master makes the kernel send SIGWINCH to the terminal's foreground
  // group when the size changes.
  if (sysopSlave_ < 0 || ioctl(sysopFd_, TIOCSWINSZ, &ws) != 0) fail("resize");
}

void Process::sendSignal(int sig) {
  // Once the child has been waited for, its number may belong to another process.
  if (!ended_) kill(signalTarget_, sig);
}

// Output is gathered and the condition tried before the clock is read, so even a timeout of 0
// gives one full look.
bool Process::waitFor(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pump();
    if (done()) return true;
    if (!running()) {
      pump();  // whatever the child wrote before its end
      return done();
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // A side that has ended would make poll return at once every time and turn the loop into a
    // busy one. The 20 ms bound is there because the child's end need not show on either
    // descriptor.
    pollfd p[2] = {{sysopEnd_ || sysopHeld_ ? -1 : sysopFd_, POLLIN, 0},
                   {callerEnd_ || callerHeld_ ? -1 : callerRead_, POLLIN, 0}};
    poll(p, 2, 20);  // negative descriptors are skipped
  }
}

bool Process::waitSysop(const std::function<bool(const std::string&)>& pred, int timeoutMs) {
  // The condition sees everything since the start, not just what is new, so text that came earlier
  // satisfies it immediately.
  return waitFor([&] { return pred(sysop_); }, timeoutMs);
}

bool Process::waitSysopText(const std::string& needle, int timeoutMs) {
  return waitSysop([&](const std::string& s) { return s.find(needle) != std::string::npos; },
                   timeoutMs);
}

bool Process::waitCaller(const std::function<bool(const std::string&)>& pred, int timeoutMs) {
  return waitFor([&] { return pred(caller_); }, timeoutMs);
}

bool Process::waitCallerText(const std::string& needle, int timeoutMs) {
  return waitCaller([&](const std::string& s) { return s.find(needle) != std::string::npos; },
                    timeoutMs);
}

ExitStatus Process::waitExit(int timeoutMs) {
  ExitStatus st;
  // The condition is never true, so waitFor returns false both when the child ended and when time
  // ran out; ended_ tells the two apart. A child killed here has timedOut set and normally signal
  // 9, with exited false.
  if (!waitFor([] { return false; }, timeoutMs) && !ended_) {
    kill(signalTarget_, SIGKILL);
    reap(true);
    st.timedOut = true;
  }
  pump();
  if (WIFEXITED(rawStatus_)) {
    st.exited = true;
    st.code = WEXITSTATUS(rawStatus_);
  } else if (WIFSIGNALED(rawStatus_)) {
    st.signal = WTERMSIG(rawStatus_);
  }
  return st;
}

termios Process::sysopTermios() const {
  termios t{};
  // Asks the slave the test kept open, so this works after the child's end too, but not after
  // closeSysop.
  if (sysopSlave_ < 0 || tcgetattr(sysopSlave_, &t) != 0) fail("tcgetattr");
  return t;
}

termios Process::callerTermios() const {
  termios t{};
  if (callerSlave_ < 0 || tcgetattr(callerSlave_, &t) != 0) fail("tcgetattr");
  return t;
}

// Compares the input, output and local flags in full, but of the control flags only the character
// size and of the control characters only VMIN, VTIME and VINTR. A change to anything else does
// not count.
bool Process::terminalRestored() const {
  termios now = sysopTermios();
  const termios& was = initial_;
  return now.c_iflag == was.c_iflag && now.c_oflag == was.c_oflag &&
         now.c_lflag == was.c_lflag && (now.c_cflag & CSIZE) == (was.c_cflag & CSIZE) &&
         now.c_cc[VMIN] == was.c_cc[VMIN] && now.c_cc[VTIME] == was.c_cc[VTIME] &&
         now.c_cc[VINTR] == was.c_cc[VINTR];
}

}  // namespace testpty
