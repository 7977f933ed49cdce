#include "services/linux_attach.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/cp437.h"
#include "services/linux_callsockets.h"
#include "services/linux_clock.h"
#include "services/linux_signals.h"
#include "services/linux_state.h"

namespace services::linuxmachine {

namespace {

constexpr int64_t kRequestWaitMs = 500;  // a client sends its request right after connecting
constexpr int kAnswerWaitMs = 3000;      // a door answers at its next wait, a tick away
constexpr int kAcceptsPerPoll = 16;      // so a flood of connections cannot keep the call here
constexpr int64_t kAcceptPauseMs = 250;  // after an accept that failed for want of descriptors
constexpr size_t kMessageLimit = 512;
constexpr size_t kNameLimit = 128;       // of a drop file's name, in the list
// Descriptors one packet has room for; the system drops any beyond them.
constexpr int kDescriptorsPerPacket = 8;

// The messages, one to a packet.
constexpr char kGreeting[] = "door";  // door: on every connection it takes, before anything else
constexpr char kList[] = "list";
constexpr char kAttach[] = "attach";
constexpr char kResize[] = "resize";
constexpr char kCall[] = "call";
constexpr char kAttached[] = "attached";
constexpr char kBusy[] = "busy";
constexpr char kHasTerminal[] = "terminal";
constexpr char kRefused[] = "refused";
constexpr char kDetached[] = "detached";
constexpr char kStalled[] = "stalled";      // door: given back, it took nothing for long
constexpr char kLeft[] = "left";            // door: the terminal is back in its modes and normal screen
constexpr char kShell[] = "shell";          // door: run the sysop's shell on your terminal
constexpr char kEnding[] = "ending";        // door: the call ends; the shell is yours, it runs on
constexpr char kShellDone[] = "shelldone";  // command: the shell has ended

AttachPoint& point() { return machineState().attach; }

bool addressOf(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// Never waits: a sysop's command that stopped reading must not hold the call.
void sendText(int fd, const std::string& text, int passFd = -1) {
  iovec part{const_cast<char*>(text.data()), text.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (passFd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
  }
  ssize_t ignored = sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  (void)ignored;
}

enum class Received { message, end, nothing };

// A descriptor that came with a packet and is not kept. A socket whose
// sender asked for a lingering close could hold the close until its data
// went out: its close is made one that never waits.
void discard(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0) {
    const linger now{0, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  }
  ::close(fd);
}

// One packet, waiting at most limitMs for it. The first descriptor that
// comes with it goes to *passed when asked for; every other one is closed.
// *sender: the process that sent it, on a socket that asks for credentials
// (0 when none came).
Received receive(int fd, int limitMs, std::string& text, int* passed = nullptr, pid_t* sender = nullptr) {
  if (passed) *passed = -1;
  if (sender) *sender = 0;
  if (limitMs > 0) {
    pollfd p{fd, POLLIN, 0};
    int ready;
    do ready = poll(&p, 1, limitMs);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return Received::nothing;
  }
  char buffer[kMessageLimit];
  iovec part{buffer, sizeof buffer};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(kDescriptorsPerPacket * sizeof(int)) + CMSG_SPACE(sizeof(ucred))] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t k;
  do k = recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  while (k < 0 && errno == EINTR);
  if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Received::nothing;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && sender &&
        c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred from{};
      std::memcpy(&from, CMSG_DATA(c), sizeof from);
      *sender = from.pid;
    }
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // A packet may carry several: each one is ours to close.
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int got = -1;
      std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof got);
      if (passed && *passed < 0)
        *passed = got;
      else
        discard(got);
    }
  }
  if (k <= 0) return Received::end;
  text.assign(buffer, static_cast<size_t>(k));
  return Received::message;
}

// Only the door's own user and root, whoever could reach the socket file.
bool peerAllowed(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == 0 || peer.uid == geteuid();
}

std::vector<std::string> splitFields(const std::string& text) {
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

std::string summaryText() {
  const AttachPoint& a = point();
  std::string name;
  int minutes = 0;
  if (a.describe) a.describe(name, minutes);
  if (name.size() > kNameLimit) name.resize(kNameLimit);  // the answer stays one packet
  std::replace(name.begin(), name.end(), '\t', ' ');
  const std::string id = a.id.empty() ? std::to_string(getpid()) : a.id;
  return std::string(kCall) + "\t" + id + "\t" + name + "\t" + std::to_string(minutes) + "\t" +
         std::to_string((monotonicMs() - a.startedMs) / 1000) + "\t" + std::to_string(getpid());
}

// The sysop's terminal becomes the lent one, drawn whole at once.
void lend(int connection, int terminalFd) {
  AttachPoint& a = point();
  MachineState& s = machineState();
  a.connectionFd = connection;
  a.lentFlags = fcntl(terminalFd, F_GETFL);
  fcntl(terminalFd, F_SETFL, a.lentFlags | O_NONBLOCK);
  s.terminal.lend(terminalFd);
  s.keys.reset();
  s.altSeen = false;
  sendText(connection, kAttached);
  // Drawn at the door's next wait, after its loop has brought the status
  // line up to date: a door that slept headless did not keep its minutes.
}

// Answers a connection's request once it has come, never waiting for it:
// false while it has not come yet.
bool takeRequest(int connection) {
  // The request is read first even from a stranger: a socket closed with a
  // packet unread resets the connection, and the refusal would never arrive.
  std::string request;
  int passed = -1;
  const Received r = receive(connection, 0, request, &passed);
  if (r == Received::nothing) return false;
  if (r == Received::end) {
  } else if (!peerAllowed(connection)) {
    sendText(connection, kRefused);
  } else if (request == kList) {
    sendText(connection, summaryText());
  } else if (request == kAttach && passed >= 0) {
    if (point().connectionFd >= 0) {
      sendText(connection, kBusy);
    } else if (terminalReady()) {
      sendText(connection, kHasTerminal);
    } else if (!isatty(passed)) {
      sendText(connection, kRefused);
    } else {
      lend(connection, passed);
      return true;
    }
  }
  if (passed >= 0) discard(passed);
  ::close(connection);
  return true;
}

// A connection waits for its request in one of the slots; when all are
// taken the one that has waited longest gives way.
void park(int connection, int64_t now) {
  PendingRequest* slot = nullptr;
  for (PendingRequest& p : point().pending) {
    if (p.fd < 0) {
      slot = &p;
      break;
    }
    if (!slot || p.deadlineMs < slot->deadlineMs) slot = &p;
  }
  if (slot->fd >= 0) ::close(slot->fd);
  slot->fd = connection;
  slot->deadlineMs = now + kRequestWaitMs;
}

void acceptNewcomers() {
  AttachPoint& a = point();
  const int64_t now = monotonicMs();
  for (int i = 0; i < kAcceptsPerPoll; ++i) {
    const int c = accept4(a.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory: the socket stays readable, so it is
      // left out of the polls for a while instead of being tried at once.
      if (errno != EAGAIN && errno != EWOULDBLOCK) a.acceptPausedUntil = now + kAcceptPauseMs;
      return;
    }
    // Only the door's own user and root are greeted: a stranger learns nothing
    // before its refusal.
    if (peerAllowed(c)) sendText(c, kGreeting);
    if (!takeRequest(c)) park(c, now);
  }
}

void dropExpiredRequests() {
  int64_t now = -1;
  for (PendingRequest& p : point().pending) {
    if (p.fd < 0) continue;
    if (now < 0) now = monotonicMs();
    if (p.deadlineMs > now) continue;
    ::close(p.fd);
    p.fd = -1;
  }
}

void readConnection() {
  std::string message;
  switch (receive(point().connectionFd, 0, message)) {
    case Received::nothing: return;
    case Received::end: giveBack(nullptr); return;  // the attach command went away
    case Received::message: break;
  }
  SysopTerminal& t = machineState().terminal;
  if (message == kShellDone) point().shellRunning = false;
  if (message == kResize && t.present()) {
    t.querySize();
    t.view.valid = false;  // redrawn whole at the next drawing
  }
}

}  // namespace

// --- In the door --------------------------------------------------------------

int offerAttach(const std::string& id, DescribeCall describe) {
  AttachPoint& a = point();
  if (a.listenFd >= 0) return 0;
  a.id = id;
  a.describe = describe;
  a.startedMs = monotonicMs();
  removeStaleCallSockets();
  // Made under another name and given its own once it listens, so no one
  // ever finds the socket before its door answers and takes it for a stale
  // one. Linked, not renamed: a file already under the name stays.
  const std::string path = callSocketName(getpid());
  const std::string building = path + ".new";
  sockaddr_un address;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0 || !addressOf(building, address)) {
    const int err = fd < 0 ? errno : ENAMETOOLONG;
    if (fd >= 0) ::close(fd);
    return err;
  }
  ::unlink(building.c_str());
  const mode_t oldMask = umask(077);  // born 0600: never open to others, not for a moment
  bool ready = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(oldMask);
  ready = ready && chmod(building.c_str(), 0600) == 0 && listen(fd, 4) == 0 &&
          link(building.c_str(), path.c_str()) == 0;
  if (!ready) {  // the call goes on without an attach point
    const int err = errno;
    ::unlink(building.c_str());
    ::close(fd);
    return err;
  }
  ::unlink(building.c_str());
  a.listenFd = fd;
  a.path = path;
  ::lstat(path.c_str(), &a.socketFile);
  rememberSocketForEmergency(a.path.c_str());
  return 0;
}

nfds_t attachPollFds(pollfd* fds) {
  AttachPoint& a = point();
  // The lent terminal was lost: its attach command is let go.
  if (a.connectionFd >= 0 && !machineState().terminal.present()) giveBack(nullptr);
  nfds_t n = 0;
  if (a.listenFd >= 0 && (a.acceptPausedUntil == 0 || monotonicMs() >= a.acceptPausedUntil)) {
    a.acceptPausedUntil = 0;
    fds[n++] = {a.listenFd, POLLIN, 0};
  }
  if (a.connectionFd >= 0) fds[n++] = {a.connectionFd, POLLIN, 0};
  for (const PendingRequest& p : a.pending)
    if (p.fd >= 0) fds[n++] = {p.fd, POLLIN, 0};
  return n;
}

int64_t attachDueInMs() {
  const AttachPoint& a = point();
  int64_t due = a.acceptPausedUntil;
  for (const PendingRequest& p : a.pending)
    if (p.fd >= 0 && (due == 0 || p.deadlineMs < due)) due = p.deadlineMs;
  if (due == 0) return -1;
  const int64_t left = due - monotonicMs();
  return left < 0 ? 0 : left;
}

void serveAttach(const pollfd* fds, nfds_t n) {
  AttachPoint& a = point();
  bool connection = false, newcomers = false;
  for (nfds_t i = 0; i < n; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == a.connectionFd) connection = true;
    if (fds[i].fd == a.listenFd) newcomers = true;
    for (PendingRequest& p : a.pending)
      if (p.fd >= 0 && p.fd == fds[i].fd && takeRequest(p.fd)) p.fd = -1;
  }
  if (connection) readConnection();
  if (newcomers) acceptNewcomers();
  dropExpiredRequests();
}

bool terminalLent() { return point().connectionFd >= 0; }

namespace {

void giveBackWaiting(const char* message, int waitMs) {
  AttachPoint& a = point();
  MachineState& s = machineState();
  const bool left = s.terminal.giveBackLent(a.lentFlags, waitMs);
  s.keys.reset();
  s.altSeen = false;
  a.shellRunning = false;
  if (a.connectionFd >= 0) {
    // Whatever the command sent last is read first: a packet left unread
    // would reset the connection and lose the message.
    std::string unread;
    while (receive(a.connectionFd, 0, unread) == Received::message) {
    }
    if (left) sendText(a.connectionFd, kLeft);
    if (message) sendText(a.connectionFd, message);
    ::close(a.connectionFd);
    a.connectionFd = -1;
  }
}

}  // namespace

void giveBack(const char* message) { giveBackWaiting(message, SysopTerminal::kReleaseWaitMs); }

void detachSysop() { giveBack(kDetached); }

// Not a moment's wait for it: the caller must not wait for a sysop's terminal.
void letStalledTerminalGo() { giveBackWaiting(kStalled, 0); }

void askForLentShell() {
  if (machineState().terminal.release()) sendText(point().connectionFd, kLeft);
  point().shellRunning = true;
  sendText(point().connectionFd, kShell);
}

bool lentShellRunning() { return point().shellRunning && terminalLent(); }

void leaveLentShell() { giveBack(kEnding); }

void closeAttach() {
  AttachPoint& a = point();
  MachineState& s = machineState();
  // The terminal itself was given back by then; the attach command learns of
  // the end when the connection closes with the program.
  if (a.connectionFd >= 0 && s.terminal.present()) fcntl(s.terminal.fd, F_SETFL, a.lentFlags);
  if (a.connectionFd >= 0 && s.terminal.atNormalScreen) sendText(a.connectionFd, kLeft);
  for (PendingRequest& p : a.pending) {
    if (p.fd >= 0) ::close(p.fd);
    p.fd = -1;
  }
  if (a.listenFd >= 0) {
    ::close(a.listenFd);
    a.listenFd = -1;
    // Only the socket made here: a file put in its place stays.
    struct stat now{};
    if (::lstat(a.path.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) && now.st_dev == a.socketFile.st_dev &&
        now.st_ino == a.socketFile.st_ino)
      ::unlink(a.path.c_str());
    rememberSocketForEmergency(nullptr);
  }
}

// --- In the sysop's commands --------------------------------------------------

namespace {

// The answer to "list": the call's fields, as the door tells them.
bool readSummary(const std::string& text, CallSummary& call) {
  const std::vector<std::string> f = splitFields(text);
  if (f.size() != 6 || f[0] != kCall) return false;
  call.id = f[1];
  call.name = f[2];
  call.minutesLeft = std::atoi(f[3].c_str());
  call.secondsRun = std::atoll(f[4].c_str());
  return true;
}

}  // namespace

CallList listCalls() {
  CallList list;
  std::vector<CallSocket> doors;
  for (const std::string& name : callSocketNames()) {
    CallSocket s = reachCallSocket(name);
    switch (s.kind) {
      case CallSocket::Kind::door: doors.push_back(s); break;
      case CallSocket::Kind::notACall: list.others.push_back({name, "not a call: " + s.why}); break;
      case CallSocket::Kind::full: list.others.push_back({name, "takes no connections"}); break;
      case CallSocket::Kind::denied: ++list.denied; break;
      case CallSocket::Kind::stale:
      case CallSocket::Kind::vanished: break;
    }
  }
  // Every door is asked at once, as soon as it has greeted, and the answers
  // awaited together, so doors that do not answer (stopped, or busy) hold the
  // list one bound in all. A packet from any process but the door proven to
  // listen (one that took the connection for it) ends the talk unanswered.
  std::vector<std::string> answers(doors.size());
  std::vector<bool> answered(doors.size(), false), greeted(doors.size(), false);
  std::vector<pid_t> impostors(doors.size(), -1);  // who else answered
  const int64_t giveUp = monotonicMs() + kAnswerWaitMs;
  for (;;) {
    std::vector<pollfd> waiting;
    std::vector<size_t> which;
    for (size_t i = 0; i < doors.size(); ++i) {
      if (answered[i]) continue;
      waiting.push_back({doors[i].fd, POLLIN, 0});
      which.push_back(i);
    }
    const int64_t left = giveUp - monotonicMs();
    if (waiting.empty() || left <= 0) break;
    if (poll(waiting.data(), waiting.size(), static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (size_t k = 0; k < waiting.size(); ++k) {
      if (waiting[k].revents == 0) continue;
      const size_t i = which[k];
      pid_t sender = 0;
      const Received r = receive(doors[i].fd, 0, answers[i], nullptr, &sender);
      if (r == Received::nothing) continue;
      if (r == Received::message && sender != doors[i].pid) {
        impostors[i] = sender;
      } else if (r == Received::message && !greeted[i] && answers[i] == kGreeting) {
        greeted[i] = true;
        sendText(doors[i].fd, kList);
        continue;
      }
      answered[i] = true;
    }
  }
  for (size_t i = 0; i < doors.size(); ++i) {
    ::close(doors[i].fd);
    const std::string pid = std::to_string(doors[i].pid);
    CallSummary call;
    if (impostors[i] >= 0) {
      list.others.push_back({doors[i].name, "not a call: answered by process " + std::to_string(impostors[i]) +
                                                ", not the one its name gives"});
    } else if (answers[i] == kRefused) {
      ++list.denied;
    } else if (!answered[i]) {
      list.others.push_back({doors[i].name, "a call that does not answer (PID " + pid + ")"});
    } else if (!readSummary(answers[i], call)) {
      list.others.push_back({doors[i].name, "a call whose answer is not understood (PID " + pid + ")"});
    } else {
      call.pid = doors[i].pid;
      call.uid = doors[i].uid;
      call.socketPath = doors[i].name;
      list.calls.push_back(call);
    }
  }
  return list;
}

namespace {

// At namespace scope because a signal handler can reach nothing else.
volatile sig_atomic_t resized = 0;
void onResize(int) { resized = 1; }

// The attach command's signals while the door has its terminal: the keys
// that would signal it go to the door in raw mode, and in the normal mode of
// the door's shell they must not end the attach; a resize is passed on.
struct AttachSignals {
  struct sigaction oldInt{}, oldQuit{}, oldStop{}, oldWinch{};
  sigset_t oldMask{};
  AttachSignals() {
    struct sigaction ignore{}, winch{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    sigaction(SIGTSTP, &ignore, &oldStop);
    winch.sa_handler = onResize;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, &oldWinch);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGWINCH);
    sigprocmask(SIG_BLOCK, &block, &oldMask);
  }
  ~AttachSignals() {
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigaction(SIGTSTP, &oldStop, nullptr);
    sigaction(SIGWINCH, &oldWinch, nullptr);
  }
};

// Gives the terminal to a child process group of its own, or takes it back.
void foreground(pid_t group) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(STDIN_FILENO, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The sysop's login shell on this terminal, in the foreground of its session
// (job control, Ctrl-C for its commands), until it exits. The shell is the
// sysop's: a call that ends meanwhile leaves it running, and the attach ends
// once it exits. Returns false when the door went away.
bool runShellHere(int fd) {
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    foreground(getpid());
    startShell(STDIN_FILENO, loginShell());
  }
  if (child < 0) {
    sendText(fd, kShellDone);
    return true;
  }
  setpgid(child, child);
  bool doorThere = true;
  for (;;) {
    int status = 0;
    // Once the door is gone its socket reads as ended at once, every time:
    // the shell is then only waited for.
    const pid_t done = waitpid(child, &status, doorThere ? WNOHANG : 0);
    if (done == child || (done < 0 && errno != EINTR)) break;
    if (!doorThere) continue;
    std::string message;
    const Received r = receive(fd, 100, message);
    if (r == Received::end || (r == Received::message && message == kEnding)) doorThere = false;
  }
  foreground(getpgrp());
  if (doorThere) sendText(fd, kShellDone);
  return doorThere;
}

// Alt-J in a call of another user: a shell started at a door's request runs
// as the one who attached, and a door of another user (even one that only
// looks like a door) must never get root's shell, nor a shell of its user on
// root's terminal, from which it could type into root's session later. Said
// on the normal screen until Enter; the call goes on meanwhile. Returns false
// when the door went away.
bool refuseShell(int fd, uid_t doorUser) {
  const passwd* pw = getpwuid(doorUser);
  const std::string user = pw && pw->pw_name ? base::visibleText(pw->pw_name) : std::to_string(doorUser);
  const std::string text = "\r\nNo shell: this call runs as user " + user + " (" + std::to_string(doorUser) +
                           "), and Alt-J starts a shell only for the door's own user. Run quilbord --attach "
                           "as " + user + " for one.\r\nPress Enter to go back to the call.\r\n";
  ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
  (void)ignored;
  tcflush(STDIN_FILENO, TCIFLUSH);
  for (;;) {
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents) {
      std::string message;
      if (receive(fd, 0, message) == Received::end || message == kEnding) return false;
    }
    if (p[0].revents) {
      char typed[64];
      const ssize_t n = ::read(STDIN_FILENO, typed, sizeof typed);
      if (n <= 0 || std::memchr(typed, '\n', static_cast<size_t>(n)) || std::memchr(typed, '\r', static_cast<size_t>(n)))
        break;
    }
  }
  sendText(fd, kShellDone);
  return true;
}

// Until the door gives the terminal back or goes away. screenLeft: the door
// said it put the terminal back in its modes and normal screen, and has not
// taken it again since.
AttachEnd waitWhileLent(int fd, const AttachSignals& signals, uid_t doorUser, bool& screenLeft) {
  sigset_t waiting = signals.oldMask;
  sigdelset(&waiting, SIGWINCH);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (ppoll(&p, 1, nullptr, &waiting) < 0) {
      if (resized) {
        resized = 0;
        sendText(fd, kResize);
      }
      continue;
    }
    std::string message;
    const Received r = receive(fd, 0, message);
    if (r == Received::end) return AttachEnd::callEnded;
    if (r != Received::message) continue;
    if (message == kLeft) screenLeft = true;
    if (message == kDetached) return AttachEnd::detached;
    if (message == kStalled) return AttachEnd::stalled;
    if (message == kShell) {
      const bool doorThere = geteuid() == doorUser ? runShellHere(fd) : refuseShell(fd, doorUser);
      if (!doorThere) return AttachEnd::callEnded;
      screenLeft = false;  // the door takes it again at its next drawing
    }
  }
}

AttachEnd refusal(const std::string& answer) {
  if (answer == kBusy) return AttachEnd::busy;
  if (answer == kHasTerminal) return AttachEnd::hasTerminal;
  if (answer == kRefused) return AttachEnd::refused;
  return AttachEnd::failed;
}

}  // namespace

AttachEnd attachTo(const CallSummary& call) {
  termios saved{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return AttachEnd::noTerminal;
  // Proven again: the file may have been put in another's hands since the list.
  const CallSocket socket = reachCallSocket(call.socketPath);
  if (socket.kind != CallSocket::Kind::door || socket.pid != call.pid) {
    if (socket.fd >= 0) ::close(socket.fd);
    return AttachEnd::failed;
  }
  const int fd = socket.fd;
  // The terminal goes only to the door itself: its greeting must come from
  // the process proven to listen, not from another that took the connection.
  std::string greeting;
  pid_t sender = 0;
  if (receive(fd, kAnswerWaitMs, greeting, nullptr, &sender) != Received::message || greeting != kGreeting ||
      sender != socket.pid) {
    ::close(fd);
    return AttachEnd::failed;
  }
  // From before the door can draw: a resize from then on is passed on.
  const AttachSignals signals;
  // A description of its own, so the door's non-blocking mode stays off ours.
  int terminal = -1;
  if (const char* name = ttyname(STDIN_FILENO)) terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) terminal = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  sendText(fd, kAttach, terminal);
  ::close(terminal);
  std::string answer;
  receive(fd, kAnswerWaitMs, answer);
  if (answer != kAttached) {
    ::close(fd);
    return refusal(answer);
  }
  bool screenLeft = false;
  const AttachEnd end = waitWhileLent(fd, signals, socket.uid, screenLeft);
  ::close(fd);
  // A door that was killed, or that let the terminal go when it took
  // nothing, could not put it back: done here.
  if (!screenLeft) {
    ssize_t ignored = ::write(STDOUT_FILENO, kLeaveScreen, std::strlen(kLeaveScreen));
    (void)ignored;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return end;
}

}  // namespace services::linuxmachine
