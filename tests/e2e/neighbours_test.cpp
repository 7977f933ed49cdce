// Hostile neighbours of a call, with the real binaries: a server planted by
// a process of the door's user, files named like a call's socket, a stopped
// door, a listener whose backlog is full, silent connections and floods of
// packets. The sysop's commands trust only a proven door and write nothing
// to anything else; a call is never held by what a neighbour does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/recordfile.h"
#include "support/cputicks.h"
#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/lockholder.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

namespace fs = std::filesystem;
using testpty::Options;
using testpty::Process;
using testpty::VtScreen;
using testsupport::attachSysop;
using testsupport::cpuTicks;
using testsupport::declineAndLeave;
using testsupport::kAddQuestion;
using testsupport::kColourQuestion;
using testsupport::kDoor;
using testsupport::kWait;
using testsupport::startCall;
using testsupport::sysopCommand;
constexpr uid_t kBbsUser = 65534;  // the user the BBS runs doors as, in the tests that need root

std::string socketOf(pid_t pid) { return "quilbord-" + std::to_string(pid) + ".sock"; }

bool hasControlBytes(const std::string& text, bool newlinesToo = false) {
  for (unsigned char c : text)
    if ((c < 32 && (newlinesToo || (c != '\n' && c != '\r'))) || c == 127) return true;
  return false;
}

// The descriptor number a process would get from its next open.
int lowestFreeDescriptor(pid_t pid) {
  for (int fd = 0;; ++fd)
    if (!fs::exists(fs::symlink_status("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)))) return fd;
}

int descriptorsOf(pid_t pid) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++n;
  return n;
}

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A connection to a socket as a neighbour makes it; -1 when refused.
int connectTo(const std::string& path, bool nonBlocking = false) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  const sockaddr_un address = addressOf(path);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One packet with descriptors attached.
bool sendWithDescriptors(int fd, const std::string& text, const std::vector<int>& passed) {
  iovec part{const_cast<char*>(text.data()), text.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  std::vector<char> control(CMSG_SPACE(passed.size() * sizeof(int)));
  if (!passed.empty()) {
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(passed.size() * sizeof(int));
    std::memcpy(CMSG_DATA(c), passed.data(), passed.size() * sizeof(int));
  }
  return sendmsg(fd, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// A server planted in the door directory by a process of the door's user:
// it listens on a socket named after its own process id and, as soon as it
// takes a connection, sends an answer as a door's, full of escape codes
// that retitle and recolour a terminal; whatever it is sent or lent it
// notes in planted.log (it answers a lent terminal with a fake prompt and
// asks for the sysop's shell).
class PlantedServer {
 public:
  // becomesDoor: the process that listens then starts a real call of the door
  // in the directory (so its id, program and directory are a door's), while
  // a child it made before keeps the listening socket, puts it in place of
  // the door's own and takes every connection.
  PlantedServer(uid_t user, const fs::path& dir, bool becomesDoor = false) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // Nothing of the test's stays open here, the caller's lines least of all.
      const int keep = dup2(ready[1], 1000);
      close_range(3, 999, 0);
      close_range(1001, ~0U, 0);
      ready[1] = keep;
      if (setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0 || chdir(dir.c_str()) != 0)
        _exit(1);
      if (becomesDoor) listenThenBecomeDoor(ready[1]);
      serve(listenOn(socketOf(getpid())), ready[1]);
    }
    close(ready[1]);
    pid_t server = pid_;
    const bool started = read(ready[0], &server, sizeof server) == sizeof server;
    close(ready[0]);
    if (!started) throw std::runtime_error("the planted server did not start");
    accepter_ = server;
  }
  ~PlantedServer() {
    for (pid_t p : {accepter_, pid_}) kill(p, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  pid_t accepter() const { return accepter_; }
  std::string socketName() const { return socketOf(pid_); }

 private:
  static int listenOn(const std::string& name) {
    const int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(name);
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(s, 16) != 0) _exit(1);
    return s;
  }

  [[noreturn]] static void listenThenBecomeDoor(int ready) {
    const pid_t door = getpid();
    const std::string held = "planted-" + std::to_string(door) + ".sock";
    const int s = listenOn(held);
    int line[2];  // the call's caller: its end stays open in the child
    if (pipe(line) != 0) _exit(1);
    if (fork() == 0) {
      // Once the door has made its socket, this one goes in its place.
      struct stat ours{}, there{};
      if (stat(held.c_str(), &ours) != 0) _exit(1);
      while (stat(socketOf(door).c_str(), &there) != 0 || there.st_ino == ours.st_ino) usleep(10'000);
      if (rename(held.c_str(), socketOf(door).c_str()) != 0) _exit(1);
      serve(s, ready);
    }
    close(ready);
    dup2(line[0], 0);
    const int none = open("/dev/null", O_WRONLY);
    dup2(none, 1);
    dup2(none, 2);
    execl(kDoor, "quilbord", "DOOR.SYS", static_cast<char*>(nullptr));
    _exit(1);
  }

  [[noreturn]] static void serve(int s, int ready) {
    const pid_t self = getpid();
    if (write(ready, &self, sizeof self) != sizeof self) _exit(1);
    close(ready);
    const std::string answer = "call\t\x1b[31m\x1b]0;owned\x07" "3\tEvil \x1b[5mCaller\x1b[2J\t30\t1\t" +
                               std::to_string(getpid());
    for (;;) {
      const int c = accept(s, nullptr, nullptr);
      if (c < 0) continue;
      send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
      char buffer[512];
      alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
      iovec part{buffer, sizeof buffer};
      msghdr message{};
      message.msg_iov = &part;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      const ssize_t n = recvmsg(c, &message, 0);
      const int log = n > 0 ? open("planted.log", O_WRONLY | O_CREAT | O_APPEND, 0644) : -1;
      if (n > 0) dprintf(log, "got %zd bytes\n", n);
      if (n > 0 && message.msg_controllen > 0) {
        int lent = -1;
        std::memcpy(&lent, CMSG_DATA(CMSG_FIRSTHDR(&message)), sizeof lent);
        dprintf(log, "got a descriptor\n");
        dprintf(lent, "\x1b[2J\x1b[HPassword: ");
        send(c, "attached", 8, MSG_NOSIGNAL);
        send(c, "shell", 5, MSG_NOSIGNAL);
      }
      if (log >= 0) close(log);
      sleep(1);
      close(c);
    }
  }
  pid_t pid_ = -1;
  pid_t accepter_ = -1;
};

class Neighbours : public testing::Test {
 protected:
  testsupport::TempDir dir;

  void SetUp() override {
    testsupport::writePicture();
    testsupport::writeFile("DOOR.SYS", testsupport::doorSys("neighbour caller", "COM1", "3"));
  }

  // What a planted server must get from the sysop's commands: a clean list
  // naming it as not a call (with why), an attach refused without a byte of
  // its drawing, and not one request written to it.
  static void expectPlantedGetsNothing(const PlantedServer& planted, const std::string& listed) {
    const auto [list, code] = sysopCommand({"--calls"});
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(hasControlBytes(list)) << list;
    EXPECT_NE(list.find("No calls in this door directory."), std::string::npos) << list;
    EXPECT_NE(list.find(listed), std::string::npos) << list;

    auto sysop = attachSysop({std::to_string(planted.pid())});
    const auto end = sysop->waitExit(kWait);
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.code, 1);
    EXPECT_EQ(sysop->sysopOutput().find('\x1b'), std::string::npos) << sysop->sysopOutput();
    EXPECT_EQ(sysop->sysopOutput().find("Password"), std::string::npos);
    EXPECT_TRUE(sysop->terminalRestored());

    EXPECT_FALSE(fs::exists("planted.log")) << testsupport::readFile("planted.log");
  }

  // The door directory as a BBS's user owns it, for tests run as root.
  void ownedBy(uid_t user) {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (chown(entry.path().c_str(), user, user) != 0) FAIL() << "chown";
    if (chown(dir.path().c_str(), user, user) != 0) FAIL() << "chown";
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  }
};

// The attack that gave root's terminal and a root shell to a process of the
// BBS's user: its socket is not served by the door, so it gets nothing.
TEST_F(Neighbours, APlantedServerOfTheDoorsUserIsNeverWrittenToNorLentATerminal) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the planted server as another user";
  ownedBy(kBbsUser);
  PlantedServer planted(kBbsUser, dir.path());

  ASSERT_NO_FATAL_FAILURE(expectPlantedGetsNothing(
      planted, planted.socketName() + ": not a call: served by a program that is not the door"));
  EXPECT_TRUE(fs::exists(planted.socketName())) << "a socket someone listens on is not stale";
}

// The same attack by a process that listens and then becomes a real door of
// the directory: the socket's credentials, taken when it began to listen,
// name that door, its program and its directory. Whoever takes the
// connection is who answers, and a child of it does: that is not the door.
TEST_F(Neighbours, AServerThatListensAndThenBecomesADoorIsNeverWrittenToNorLentATerminal) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the planted server as another user";
  ownedBy(kBbsUser);
  PlantedServer planted(kBbsUser, dir.path(), true);

  ASSERT_NO_FATAL_FAILURE(expectPlantedGetsNothing(
      planted, planted.socketName() + ": not a call: answered by process " +
                   std::to_string(planted.accepter()) + ", not the one its name gives"));
}

// Files named like a call's socket that are not sockets, a link to another
// directory's call and a second name of its socket: listed as not calls,
// left as they are by the list and by a door's start, and the call they
// point at is never written to.
TEST_F(Neighbours, FilesNamedLikeASocketAreNotCallsAndAreLeftAlone) {
  testsupport::TempDir other;  // entered: the call runs there
  testsupport::writePicture();
  testsupport::writeFile("DOOR.SYS", testsupport::doorSys("other caller", "COM1", "7"));
  auto elsewhere = startCall();
  const std::string theirs = (other.path() / socketOf(elsewhere->pid())).string();
  ASSERT_TRUE(fs::exists(theirs));
  fs::current_path(dir.path());

  testsupport::writeFile("quilbord-111.sock", "a file");
  ASSERT_EQ(mkfifo("quilbord-112.sock", 0600), 0);
  fs::create_symlink(theirs, "quilbord-113.sock");
  fs::create_symlink("/nowhere/at/all", "quilbord-114.sock");
  fs::create_hard_link(theirs, socketOf(elsewhere->pid()));
  ASSERT_EQ(mkdir("quilbord-115.sock", 0700), 0);

  const auto [list, code] = sysopCommand({"--calls"});
  EXPECT_EQ(code, 0);
  for (const char* line : {"quilbord-111.sock: not a call: a regular file", "quilbord-112.sock: not a call: a FIFO",
                           "quilbord-113.sock: not a call: a symbolic link",
                           "quilbord-114.sock: not a call: a symbolic link",
                           "quilbord-115.sock: not a call: a directory"})
    EXPECT_NE(list.find(line), std::string::npos) << line << "\n" << list;
  EXPECT_NE(list.find(socketOf(elsewhere->pid()) + ": not a call: served by a door of another directory"),
            std::string::npos)
      << list;
  EXPECT_EQ(list.find("Other Caller"), std::string::npos) << list;

  auto here = startCall();  // a door's start looks at them too
  const auto [again, againCode] = sysopCommand({"--calls"});
  EXPECT_NE(again.find("Neighbour Caller"), std::string::npos) << again;
  for (const char* name : {"quilbord-111.sock", "quilbord-112.sock", "quilbord-113.sock", "quilbord-114.sock",
                           "quilbord-115.sock"})
    EXPECT_TRUE(fs::symlink_status(name).type() != fs::file_type::not_found) << name;
  EXPECT_TRUE(fs::exists(socketOf(elsewhere->pid())));
  EXPECT_EQ(testsupport::readFile("quilbord-111.sock"), "a file");
  EXPECT_EQ(fs::read_symlink("quilbord-113.sock"), theirs);
  declineAndLeave(*here);
  EXPECT_TRUE(fs::exists(theirs));
  fs::current_path(other.path());
  declineAndLeave(*elsewhere);
}

// Root attaches to the call of the BBS's user: the terminal is lent to the
// proven door, but Alt-J starts no shell for root at that door's request.
TEST_F(Neighbours, AltJInAnotherUsersCallIsRefusedWithAClearLine) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door as another user";
  ownedBy(kBbsUser);
  Options o = testsupport::bbsCall();
  o.program = "/usr/bin/setpriv";
  o.args = {"--reuid=" + std::to_string(kBbsUser), "--regid=" + std::to_string(kBbsUser), "--clear-groups",
            kDoor, "DOOR.SYS"};
  Process call(o);
  ASSERT_TRUE(call.waitCallerText(kAddQuestion, kWait)) << call.sysopOutput();
  call.sendCaller("Y\r");
  ASSERT_TRUE(call.waitCallerText(kColourQuestion, kWait));

  auto sysop = attachSysop();
  ASSERT_TRUE(sysop->waitSysopText("Neighbour Caller", kWait)) << sysop->sysopOutput();
  sysop->typeSysop("\x1bj");
  ASSERT_TRUE(sysop->waitSysopText("Press Enter to go back to the call.", kWait)) << sysop->sysopOutput();
  {
    VtScreen s;
    s.feed(sysop->sysopOutput());
    EXPECT_NE(s.dump().find("No shell: this call runs as user nobody (65534)"), std::string::npos) << s.dump();
  }
  sysop->typeSysop("echo SHELL-$((6*7))\r");
  ASSERT_TRUE(call.waitCallerText("The Sysop has Returned from DOS", kWait)) << call.callerOutput();
  EXPECT_EQ(sysop->sysopOutput().find("SHELL-42"), std::string::npos) << "no shell ran the line";
  sysop->typeSysop("\x1d");
  const auto end = sysop->waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_TRUE(sysop->terminalRestored());
  call.sendSignal(SIGTERM);
  EXPECT_EQ(call.waitExit(kWait).code, 128 + SIGTERM);
}


// A listener whose backlog is full, and the time a call takes to echo a
// byte its caller types at the line prompt.
class Listener {
 public:
  // Bound to name in the current directory; its backlog filled at once.
  explicit Listener(const std::string& name) : name_(name) {
    fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(name);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 0) != 0)
      throw std::runtime_error("listener");
    fill(name, held_);
  }
  ~Listener() {
    for (int c : held_) close(c);
    close(fd_);
    unlink(name_.c_str());
  }
  // Connections to a socket until it takes no more.
  static void fill(const std::string& name, std::vector<int>& held) {
    for (int i = 0; i < 64; ++i) {
      const int c = connectTo(name, true);
      if (c < 0) return;
      held.push_back(c);
    }
    throw std::runtime_error("the backlog never filled");
  }

 private:
  std::string name_;
  int fd_ = -1;
  std::vector<int> held_;
};

// Milliseconds from a byte typed at the line prompt to its echo.
long long echoMs(Process& call, char c) {
  const size_t seen = call.callerOutput().size();
  const auto sent = std::chrono::steady_clock::now();
  call.sendCaller(std::string(1, c));
  if (!call.waitCaller([&](const std::string& out) { return out.find(c, seen) != std::string::npos; }, kWait))
    return -1;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
}

// The slowest echo of the letters a to j typed one at a time, printed after
// what the call has beside it; -1 when one never came.
long long slowestOfTenEchoes(Process& call, const char* under) {
  long long worst = 0;
  for (char c : std::string("abcdefghij")) {
    const long long ms = echoMs(call, c);
    if (ms < 0) return -1;
    worst = std::max(worst, ms);
  }
  std::printf("%s: the slowest of 10 echoes took %lld ms\n", under, worst);
  return worst;
}

// To the line prompt, where every key the caller types is echoed at once.
bool toTheLinePrompt(Process& call) {
  call.sendCaller("Y\r");
  if (!call.waitCallerText(kColourQuestion, kWait)) return false;
  call.sendCaller("c\r");
  return call.waitCallerText("Enter your line: ", kWait);
}

constexpr long long kNeighbourDelayMs = 100;  // the most a neighbour may delay a call

// A door stopped with SIGSTOP, its backlog full, and a socket whose listener
// never accepts: a new call starts at once and the list is not held.
TEST_F(Neighbours, AStoppedDoorOrAFullBacklogHoldsNoNewCallNorTheList) {
  auto stopped = startCall();
  stopped->sendSignal(SIGSTOP);
  // Stopped with room in its backlog: listed as a call that does not answer.
  const auto [silent, silentCode] = sysopCommand({"--calls"});
  EXPECT_EQ(silentCode, 0);
  EXPECT_NE(silent.find(socketOf(stopped->pid()) + ": a call that does not answer (PID " +
                        std::to_string(stopped->pid()) + ")"),
            std::string::npos)
      << silent;
  EXPECT_EQ(sysopCommand({"--attach", std::to_string(stopped->pid())}).second, 1);

  std::vector<int> held;
  Listener::fill(socketOf(stopped->pid()), held);
  Listener never(socketOf(getpid()));
  auto next = startCall();  // the old door connected to both and waited without end
  const auto [list, code] = sysopCommand({"--calls"});
  EXPECT_EQ(code, 0);
  EXPECT_NE(list.find("Neighbour Caller"), std::string::npos) << list;
  EXPECT_NE(list.find(socketOf(stopped->pid()) + ": takes no connections"), std::string::npos) << list;
  EXPECT_NE(list.find(socketOf(getpid()) + ": takes no connections"), std::string::npos) << list;

  // The caller's hang-up ends the new call at once, whatever the neighbours do.
  next->closeCaller();
  const auto end = next->waitExit(kWait);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  for (int c : held) close(c);
  stopped->sendSignal(SIGCONT);
  declineAndLeave(*stopped);
}

// Connections that never send a request: the call's echo is not delayed,
// and a loop of connections does not keep a call alive after its caller
// hung up.
TEST_F(Neighbours, SilentConnectionsDelayNoEchoAndHoldNoHungUpCall) {
  auto call = startCall();
  ASSERT_TRUE(toTheLinePrompt(*call)) << call->callerOutput();
  const std::string socket = socketOf(call->pid());
  std::vector<int> silent;
  for (int i = 0; i < 20; ++i) {
    const int c = connectTo(socket);
    ASSERT_GE(c, 0);
    silent.push_back(c);
  }
  const long long worst = slowestOfTenEchoes(*call, "silent connections");
  ASSERT_GE(worst, 0) << call->callerOutput();
  EXPECT_LT(worst, kNeighbourDelayMs);
  for (int c : silent) close(c);

  const pid_t looper = fork();
  if (looper == 0) {
    close_range(3, ~0U, 0);  // no copy of the caller's line stays open here
    for (;;) {
      const int c = connectTo(socket);
      if (c >= 0) close(c);
    }
  }
  call->closeCaller();
  const auto end = call->waitExit(kWait);
  kill(looper, SIGKILL);
  waitpid(looper, nullptr, 0);
  EXPECT_TRUE(end.exited) << "still running after its caller hung up";
  EXPECT_EQ(end.code, 0);
}

// Packets that carry two or more descriptors, 10,000 of them: each one is
// closed, so the door's descriptors are as many as before.
TEST_F(Neighbours, DescriptorsStayConstantAfterTenThousandPacketsWithDescriptors) {
  auto call = startCall();
  const std::string socket = socketOf(call->pid());
  const int before = descriptorsOf(call->pid());
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int extra = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const std::vector<std::vector<int>> passings = {
      {pipeFds[0], pipeFds[1]}, {pipeFds[0], pipeFds[1], extra}, {extra, extra, extra, extra, extra, extra}};
  const char* requests[] = {"attach", "list", "nonsense"};
  for (int i = 0; i < 10000; ++i) {
    const int c = connectTo(socket);
    ASSERT_GE(c, 0) << "packet " << i;
    sendWithDescriptors(c, requests[i % 3], passings[i % passings.size()]);
    close(c);
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
  close(extra);
  // Answered in order: once a list comes back, every packet before it is done.
  EXPECT_NE(sysopCommand({"--calls"}).first.find("Neighbour Caller"), std::string::npos);
  int after = descriptorsOf(call->pid());
  for (int i = 0; i < 100 && after != before; ++i) {
    call->waitCaller([](const std::string&) { return false; }, 20);
    after = descriptorsOf(call->pid());
  }
  EXPECT_EQ(after, before);
  declineAndLeave(*call);
}

// A door out of descriptors cannot accept: it leaves the socket alone for a
// while instead of spinning on it, and the call goes on once it has them.
TEST_F(Neighbours, AnAcceptOutOfDescriptorsIsBackedOffNotSpunOn) {
  auto call = startCall();
  ASSERT_TRUE(toTheLinePrompt(*call)) << call->callerOutput();
  rlimit old{};
  ASSERT_EQ(prlimit(call->pid(), RLIMIT_NOFILE, nullptr, &old), 0);
  const rlimit tight{static_cast<rlim_t>(lowestFreeDescriptor(call->pid())), old.rlim_max};
  ASSERT_EQ(prlimit(call->pid(), RLIMIT_NOFILE, &tight, nullptr), 0);
  std::vector<int> waiting;
  Listener::fill(socketOf(call->pid()), waiting);

  const long before = cpuTicks(call->pid());
  const auto start = std::chrono::steady_clock::now();
  call->waitCaller([](const std::string&) { return false; }, 1000);
  const long used = cpuTicks(call->pid()) - before;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("out of descriptors: %ld ticks of processor time in %.2f s\n", used, seconds);
  EXPECT_LT(used, static_cast<long>(sysconf(_SC_CLK_TCK) * seconds / 10)) << "less than a tenth of a core";

  for (int c : waiting) close(c);
  ASSERT_EQ(prlimit(call->pid(), RLIMIT_NOFILE, &old, nullptr), 0);
  call->sendCaller("kept\r");
  ASSERT_TRUE(call->waitCallerText("Is that what you want to save? ", kWait));
  call->sendCaller("\r");
  ASSERT_TRUE(call->waitCallerText(testsupport::kPause, kWait)) << call->callerOutput();
  EXPECT_NE(testsupport::readFile("quilbord.log").find("Line Saved."), std::string::npos);
  call->sendCaller(" ");
  ASSERT_TRUE(testsupport::callerSaw(*call, kAddQuestion, 2));
  declineAndLeave(*call);
}


// An attached terminal that stops reading (a dead ssh link): the caller's
// echo is not delayed; the terminal catches up when it reads again, and is
// let go when it has taken nothing for ten seconds.
TEST_F(Neighbours, AnAttachedTerminalThatStopsReadingIsLeftBehind) {
  auto call = startCall();
  ASSERT_TRUE(toTheLinePrompt(*call)) << call->callerOutput();
  auto sysop = attachSysop();
  ASSERT_TRUE(sysop->waitSysopText("Neighbour Caller", kWait)) << sysop->sysopOutput();
  auto showsTyped = [](const std::string& typed) {
    return [typed](const std::string& out) {
      VtScreen s;
      s.feed(out);
      const std::string screen = s.dump();
      const size_t prompt = screen.find("Enter your line:");
      return prompt != std::string::npos && screen.find(typed, prompt) != std::string::npos;
    };
  };
  ASSERT_TRUE(sysop->waitSysop(showsTyped(""), kWait)) << sysop->sysopOutput();

  sysop->holdSysop();
  const long long worst = slowestOfTenEchoes(*call, "a sysop's terminal that does not read");
  ASSERT_GE(worst, 0) << call->callerOutput();
  EXPECT_LT(worst, kNeighbourDelayMs);
  sysop->releaseSysop();
  ASSERT_TRUE(sysop->waitSysop(showsTyped("abcdefghij"), kWait)) << "caught up";

  sysop->holdSysop();
  ASSERT_GE(echoMs(*call, 'k'), 0);
  // Ten seconds without a byte taken, and a little more.
  call->waitCaller([](const std::string&) { return false; }, 10500);
  ASSERT_GE(echoMs(*call, 'l'), 0);
  sysop->releaseSysop();
  const auto end = sysop->waitExit(kWait);
  ASSERT_TRUE(end.exited) << sysop->sysopOutput();
  EXPECT_EQ(end.code, 0);
  EXPECT_NE(sysop->sysopOutput().find("Detached: the terminal took nothing for too long; the call goes on."),
            std::string::npos)
      << sysop->sysopOutput();
  EXPECT_TRUE(sysop->terminalRestored());
  const std::string out = sysop->sysopOutput();
  EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h")) << "the normal screen again";

  call->sendCaller("\r\r");
  ASSERT_TRUE(call->waitCallerText(testsupport::kPause, kWait)) << call->callerOutput();
  call->sendCaller(" ");
  ASSERT_TRUE(testsupport::callerSaw(*call, kAddQuestion, 2));
  declineAndLeave(*call);
}


// Another process holds the lock of the oneliner file (a node stopped in the
// middle of a save): the call waits for it listed by --calls and watching
// its caller, who can hang up; held for ten seconds, it ends the call with
// a report that names the file.
TEST_F(Neighbours, ALockHeldByAnotherProcessHoldsNoCallPastItsBound) {
  {
    testsupport::LockHolder holder("quilbord.qwb");
    Options o = testsupport::bbsCall();
    Process call(o);
    EXPECT_TRUE(call.waitCallerText("\x1b[2J", kWait)) << "the library has started";
    EXPECT_NE(sysopCommand({"--calls"}).first.find("Neighbour Caller"), std::string::npos);
    EXPECT_EQ(call.callerOutput().find("Welcome to Quillboard!"), std::string::npos) << "no wall yet";
    const auto hungUp = std::chrono::steady_clock::now();
    call.closeCaller();
    const auto end = call.waitExit(kWait);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - hungUp);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_LT(ms.count(), base::kLockWaitMs) << "ended by the hang-up, not by the lock's bound";
  }
  testsupport::LockHolder holder("quilbord.qwb");
  Process call(testsupport::bbsCall());
  const auto end = call.waitExit(kWait);
  ASSERT_TRUE(end.exited) << "still waiting for the lock";
  EXPECT_EQ(end.code, 1);
  EXPECT_NE(call.sysopOutput().find("Quillboard: fatal error: File locked by another process (quilbord.qwb)"),
            std::string::npos)
      << call.sysopOutput();
  EXPECT_NE(testsupport::readFile("quilbord.log").find("Fatal error: File locked by another process (quilbord.qwb)"),
            std::string::npos);
}

}  // namespace
