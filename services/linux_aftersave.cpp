#include "services/linux_aftersave.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/cp437.h"
#include "base/fatal.h"
#include "base/pccolours.h"
#include "services/linux_clock.h"

extern char** environ;

namespace services::linuxmachine {

namespace {

constexpr const char* kNames[] = {"QUILL_LINE=", "QUILL_AUTHOR=", "QUILL_COLOR=", "QUILL_COLOR_NAME=",
                                  "QUILL_NODE="};

bool isOurs(const char* entry) {
  for (const char* name : kNames) {
    size_t i = 0;
    while (name[i] && entry[i] == name[i]) ++i;
    if (!name[i]) return true;
  }
  return false;
}

// In the program's process, between fork and exec: only calls that are safe
// there. Every descriptor but 0, 1 and 2 (/dev/null) is closed at the exec;
// report, the pipe that tells the door an exec failed, among them.
[[noreturn]] void becomeProgram(const char* path, char* const* argv, char* const* envp, int devNull, int report,
                                int lastFd) {
  for (int fd = 0; fd <= 2; ++fd) ::dup2(devNull, fd);
  if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = STDERR_FILENO + 1; fd <= lastFd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);  // before 5.11
  }
  // The door's handlers and ignored signals (SIGPIPE) are not the program's.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &plain, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(path, argv, envp);
  const int err = errno;
  ssize_t ignored = ::write(report, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// The exec's outcome from the report pipe: 0 when it started (the pipe closed
// empty) or when no word came within the wait, else the exec's errno.
int execOutcome(int report) {
  const int64_t until = monotonicMs() + kAfterSaveWaitMs;
  for (;;) {
    const int64_t left = until - monotonicMs();
    if (left <= 0) return 0;  // not known in time: it is on its own either way
    pollfd p{report, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    int err = 0;
    const ssize_t got = ::read(report, &err, sizeof err);
    if (got < 0 && errno == EINTR) continue;
    return got == static_cast<ssize_t>(sizeof err) ? err : 0;
  }
}

}  // namespace

std::vector<std::string> afterSaveEnvironment(char** inherited, const SavedLine& line) {
  std::vector<std::string> env;
  for (char** e = inherited; e && *e; ++e)
    if (!isOurs(*e)) env.emplace_back(*e);
  const int colour = line.colour >= 0 && line.colour <= 15 ? line.colour : 15;
  env.push_back(std::string(kNames[0]) + base::visibleUtf8(line.text));
  env.push_back(std::string(kNames[1]) + base::visibleUtf8(line.author));
  env.push_back(std::string(kNames[2]) + std::to_string(colour));
  env.push_back(std::string(kNames[3]) + base::colourName(colour));
  env.push_back(std::string(kNames[4]) + base::visibleUtf8(line.node));
  return env;
}

std::string startAfterSave(const std::string& path, const SavedLine& line) {
  // Everything the processes need is made before the fork.
  std::vector<std::string> env = afterSaveEnvironment(environ, line);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  const int lastFd = static_cast<int>(::sysconf(_SC_OPEN_MAX) > 0 ? ::sysconf(_SC_OPEN_MAX) - 1 : 1023);

  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) return base::fatalText(base::errorText(errno), "/dev/null");
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const int err = errno;
    ::close(devNull);
    return base::fatalText(base::errorText(err), path);
  }

  // No signal handler of the door's may run in the new processes.
  sigset_t all, before;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &before);
  const pid_t middle = ::fork();
  if (middle == 0) {
    // A session of its own, and a child that init adopts: the program is
    // nobody's to wait for, and no hang-up of the call's reaches it.
    ::setsid();
    const pid_t started = ::fork();
    if (started == 0) becomeProgram(program.c_str(), argv, envp.data(), devNull, report[1], lastFd);
    ::_exit(started < 0 ? 1 : 0);
  }
  const int forkError = errno;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::close(devNull);
  ::close(report[1]);
  if (middle < 0) {
    ::close(report[0]);
    return base::fatalText(base::errorText(forkError), path);
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  const int err = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? execOutcome(report[0]) : EAGAIN;
  ::close(report[0]);
  return err == 0 ? "" : base::fatalText(base::fileErrorText(err, path), path);
}

}  // namespace services::linuxmachine
