#include "services/linux_callsockets.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace services::linuxmachine {

namespace {

constexpr char kPrefix[] = "quilbord-";
constexpr char kSuffix[] = ".sock";
constexpr char kProgramName[] = "quilbord";

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

const char* whatItIs(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a socket";
}

std::string procPath(pid_t pid, const char* what) { return "/proc/" + std::to_string(pid) + "/" + what; }

// A program file named quilbord that the door's user could not have put
// there or changed: another user's, and writable by no group or other user.
// A door that runs as root could have written any file, so for it only the
// command's own program counts.
bool unplantableDoorProgram(pid_t pid, const struct stat& program, uid_t doorUser) {
  if (doorUser == 0 || program.st_uid == doorUser || (program.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
  char target[4096];
  const ssize_t n = readlink(procPath(pid, "exe").c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* slash = std::strrchr(target, '/');
  return std::strcmp(slash ? slash + 1 : target, kProgramName) == 0;
}

// Why the process serving fd is not a door of this directory; empty when it
// is, and then peer holds that door's credentials.
std::string proofFails(int fd, pid_t named, const struct stat& file, ucred& peer) {
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0)
    return "its server gives no process";
  if (peer.uid != file.st_uid) return "served by a user who does not own it";
  if (peer.pid != named) return "served by process " + std::to_string(peer.pid) + ", not the one its name gives";
  struct stat program{}, own{};
  if (::stat(procPath(peer.pid, "exe").c_str(), &program) != 0 || ::stat("/proc/self/exe", &own) != 0)
    return "its server's program cannot be looked at";
  if (!sameFile(program, own) && !unplantableDoorProgram(peer.pid, program, peer.uid))
    return "served by a program that is not the door";
  struct stat there{}, here{};
  if (::stat(procPath(peer.pid, "cwd").c_str(), &there) != 0 || ::stat(".", &here) != 0 || !sameFile(there, here))
    return "served by a door of another directory";
  return {};
}

enum class Reached { connected, stale, denied, full, vanished, otherKind, failed };

// A connection that never waits: a Unix-domain connect is done at once, or
// refused (nobody listens), or EAGAIN (the listener's backlog is full).
Reached connectNow(const std::string& name, int& fd) {
  fd = -1;
  sockaddr_un address{};
  if (name.size() >= sizeof address.sun_path) return Reached::failed;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name.data(), name.size());
  const int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return Reached::failed;
  // Every packet that comes names the process that sent it, as the system
  // knows it: the listener's credentials name only who began to listen.
  const int on = 1;
  setsockopt(s, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  int done;
  do done = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  while (done != 0 && errno == EINTR);
  if (done == 0) {
    fd = s;
    return Reached::connected;
  }
  const int err = errno;
  ::close(s);
  switch (err) {
    case ECONNREFUSED: return Reached::stale;
    case EACCES:
    case EPERM: return Reached::denied;
    case EAGAIN: return Reached::full;
    case ENOENT: return Reached::vanished;
    case EPROTOTYPE: return Reached::otherKind;
    default: return Reached::failed;
  }
}

// Removes the name only while it is still the socket looked at: unlink never
// follows a link, and a file put in its place meanwhile stays.
void removeIfStill(const std::string& name, const struct stat& looked) {
  struct stat now{};
  if (::lstat(name.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) && sameFile(now, looked)) ::unlink(name.c_str());
}

}  // namespace

std::string callSocketName(pid_t pid) { return kPrefix + std::to_string(pid) + kSuffix; }

pid_t pidOfCallSocketName(const std::string& name) {
  const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
  if (name.size() <= prefix + suffix || name.size() > prefix + suffix + 9 || name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kSuffix) != 0 || name[prefix] == '0')
    return 0;
  pid_t pid = 0;
  for (size_t i = prefix; i < name.size() - suffix; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

std::vector<std::string> callSocketNames() {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (!dir) return names;
  while (const dirent* entry = readdir(dir))
    if (pidOfCallSocketName(entry->d_name) > 0) names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return pidOfCallSocketName(a) < pidOfCallSocketName(b);
  });
  return names;
}

CallSocket reachCallSocket(const std::string& name) {
  CallSocket s;
  s.name = name;
  const pid_t named = pidOfCallSocketName(name);
  struct stat file{}, here{};
  if (named <= 0 || ::lstat(name.c_str(), &file) != 0) return s;  // vanished
  auto notACall = [&](std::string why) {
    s.kind = CallSocket::Kind::notACall;
    s.why = std::move(why);
    return s;
  };
  if (!S_ISSOCK(file.st_mode)) return notACall(whatItIs(file.st_mode));
  if (::stat(".", &here) != 0) return notACall("the door directory cannot be looked at");
  // Where every user may write, any of them could have put the socket here.
  if (here.st_mode & S_IWOTH) return notACall("the door directory is writable by every user");
  int fd = -1;
  switch (connectNow(name, fd)) {
    case Reached::connected: break;
    case Reached::stale:
      removeIfStill(name, file);
      s.kind = CallSocket::Kind::stale;
      return s;
    case Reached::denied: s.kind = CallSocket::Kind::denied; return s;
    case Reached::full: s.kind = CallSocket::Kind::full; return s;
    case Reached::vanished: return s;
    case Reached::otherKind: return notACall("a socket of another kind");
    case Reached::failed: return notACall("a socket that cannot be reached");
  }
  ucred peer{};
  if (std::string why = proofFails(fd, named, file, peer); !why.empty()) {
    ::close(fd);  // nothing was written to it
    return notACall(why);
  }
  s.kind = CallSocket::Kind::door;
  s.fd = fd;
  s.pid = peer.pid;
  s.uid = peer.uid;
  return s;
}

void removeStaleCallSockets() {
  for (const std::string& name : callSocketNames()) {
    struct stat file{};
    if (::lstat(name.c_str(), &file) != 0 || !S_ISSOCK(file.st_mode)) continue;
    int fd = -1;
    const Reached r = connectNow(name, fd);
    if (fd >= 0) ::close(fd);  // a door answers it: it is a live call's
    if (r == Reached::stale) removeIfStill(name, file);
  }
}

}  // namespace services::linuxmachine
