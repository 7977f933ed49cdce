// A fault-injecting wrapper for the end-to-end tests, preloaded into the real
// programs (LD_PRELOAD). It counts the writes to the files it is told to
// watch and, at a chosen one, kills the program or signals it, so a test
// can cut a save exactly there instead of hoping a random kill lands there.
//
//   QUILL_FAULT_FILES  blank-separated file names (last path part) to watch
//   QUILL_FAULT_TRACE  a file that gets the name of each watched write's file, one a line
//   QUILL_FAULT_AT     the watched write (from 1) to act at
//   QUILL_FAULT_DO     kill-before, kill-after: SIGKILL before or after that write
//                      term-twice: two SIGTERMs just before it, then the write
//                      half-then-stop: (pwrite) the first half of the bytes, then
//                      SIGSTOP; once continued, the rest: a save caught half
//                      done on the disk, the program holding whatever lock it holds
//   QUILL_FAULT_LOCKS  ENOLCK: every record lock is refused as on a file
//                      system without locks
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The last part of the path fd is open on, or "" (not a file).
void fileNameOf(int fd, char* out, size_t size) {
  out[0] = '\0';
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = '\0';
  const char* base = std::strrchr(path, '/');
  std::snprintf(out, size, "%s", base ? base + 1 : path);
}

bool watched(const char* name) {
  const char* list = std::getenv("QUILL_FAULT_FILES");
  if (!list || !name[0]) return false;
  const size_t len = std::strlen(name);
  for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += len) {
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[len] == '\0' || at[len] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

int writesSeen = 0;

enum class Act { none, after, halfThenStop };

// Called before each write on fd; returns whether to kill after it.
Act beforeWrite(int fd) {
  char name[256];
  fileNameOf(fd, name, sizeof name);
  if (!watched(name)) return Act::none;
  ++writesSeen;
  if (const char* trace = std::getenv("QUILL_FAULT_TRACE")) {
    const int t = ::open(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (t >= 0) {
      char line[300];
      const int k = std::snprintf(line, sizeof line, "%s\n", name);
      ssize_t ignored = ::write(t, line, static_cast<size_t>(k));
      (void)ignored;
      ::close(t);
    }
  }
  const char* at = std::getenv("QUILL_FAULT_AT");
  const char* what = std::getenv("QUILL_FAULT_DO");
  if (!at || !what || std::atoi(at) != writesSeen) return Act::none;
  if (std::strcmp(what, "kill-before") == 0) ::kill(::getpid(), SIGKILL);
  if (std::strcmp(what, "term-twice") == 0) {
    ::kill(::getpid(), SIGTERM);
    ::kill(::getpid(), SIGTERM);
  }
  if (std::strcmp(what, "half-then-stop") == 0) return Act::halfThenStop;
  return std::strcmp(what, "kill-after") == 0 ? Act::after : Act::none;
}

// A positioned write cut in two around a stop of the program.
template <typename Real>
ssize_t halvedWrite(Real real, int fd, const void* buf, size_t n, off_t at) {
  const size_t half = n / 2;
  const ssize_t first = real(fd, buf, half, at);
  if (first < 0 || static_cast<size_t>(first) < half) return first;
  ::kill(::getpid(), SIGSTOP);
  const ssize_t rest = real(fd, static_cast<const char*>(buf) + half, n - half, at + static_cast<off_t>(half));
  return rest < 0 ? first : first + rest;
}

void afterWrite(Act act) {
  if (act == Act::after) ::kill(::getpid(), SIGKILL);
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using PositionedWrite = ssize_t (*)(int, const void*, size_t, off_t);

// A positioned write through the real one, with the fault asked for.
ssize_t positionedWrite(PositionedWrite real, int fd, const void* buf, size_t n, off_t at) {
  const Act act = beforeWrite(fd);
  if (act == Act::halfThenStop) return halvedWrite(real, fd, buf, n, at);
  const ssize_t r = real(fd, buf, n, at);
  afterWrite(act);
  return r;
}

bool locksRefused(int cmd) {
  const char* how = std::getenv("QUILL_FAULT_LOCKS");
  return how && std::strcmp(how, "ENOLCK") == 0 &&
         (cmd == F_SETLK || cmd == F_SETLKW || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW);
}

int fcntlThrough(const char* name, int fd, int cmd, void* arg) {
  if (locksRefused(cmd)) {
    errno = ENOLCK;
    return -1;
  }
  static auto real = next<int (*)(int, int, void*)>(name);
  return real(fd, cmd, arg);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  const Act act = beforeWrite(fd);
  const ssize_t r = real(fd, buf, n);
  afterWrite(act);
  return r;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  static auto real = next<PositionedWrite>("pwrite");
  return positionedWrite(real, fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
  static auto real = next<PositionedWrite>("pwrite64");
  return positionedWrite(real, fd, buf, n, at);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  static auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  const Act act = beforeWrite(fd);
  const ssize_t r = real(fd, iov, count);
  afterWrite(act);
  return r;
}

// Every fcntl command the programs use takes an int or a pointer, both
// passed in one register.
int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return fcntlThrough("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return fcntlThrough("fcntl64", fd, cmd, arg);
}

}  // extern "C"
