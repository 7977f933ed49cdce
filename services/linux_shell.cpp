// The sysop's command shell: the user's login shell, interactive on the
// sysop's terminal in its normal mode. The caller's line stays open and
// keeps receiving; the shell never sees it. On a lent terminal the attach
// command runs the shell, in the terminal's own session.
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "services/linux_clock.h"
#include "services/linux_signals.h"
#include "services/linux_state.h"

namespace services::linuxmachine {

std::string loginShell() {
  const passwd* pw = getpwuid(getuid());
  if (pw && pw->pw_shell && pw->pw_shell[0]) return pw->pw_shell;
  return "/bin/sh";
}

[[noreturn]] void startShell(int terminalFd, const std::string& shell) {
  for (int sig : {SIGPIPE, SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGWINCH, SIGTTOU, SIGTTIN, SIGTSTP})
    signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  int fd = -1;
  if (const char* name = ttyname(terminalFd)) fd = ::open(name, O_RDWR);
  if (fd < 0) {
    fd = terminalFd;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  for (int std = 0; std < 3; ++std) dup2(fd, std);
  if (fd > 2) close(fd);

  const size_t slash = shell.rfind('/');
  const std::string name = slash == std::string::npos ? shell : shell.substr(slash + 1);
  execl(shell.c_str(), name.c_str(), static_cast<char*>(nullptr));
  const std::string failed = "Quillboard: cannot start " + shell + ": " + std::strerror(errno) + "\r\n";
  ssize_t ignored = write(STDERR_FILENO, failed.data(), failed.size());
  (void)ignored;
  _exit(127);
}

namespace {

// One tick of waiting while a shell runs: the caller's bytes keep arriving
// into the receive buffer, what was sent keeps going out, and another sysop
// is told the terminal is taken.
void waitWhileShellRuns() { pollOnce(machineState().clock.msToNextTick()); }

// The attach command runs the shell in the sysop's own session. An end of
// the call (a signal, a hang-up, the time used up) does not wait for it: the
// terminal goes back with the shell still running on it.
void runLentShell(CallEnds callEnds) {
  askForLentShell();
  while (lentShellRunning()) {
    if (endRequested() || (callEnds && callEnds())) {
      leaveLentShell();
      return;
    }
    waitWhileShellRuns();
  }
}

void runOwnShell() {
  MachineState& s = machineState();
  const std::string shell = loginShell();
  const int terminalFd = s.terminal.fd;
  s.terminal.release();

  // Like system(): the keyboard's interrupt keys belong to the shell now.
  struct sigaction ignore{}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  const pid_t child = fork();
  if (child == 0) startShell(terminalFd, shell);
  if (child > 0) {
    // Keep taking the caller's bytes into the receive buffer, and writing out
    // what was sent, while waiting.
    bool hungUp = false;
    for (;;) {
      int status = 0;
      const pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child || (done < 0 && errno != EINTR)) break;
      // Asked to end: the shell gets the hang-up a closing terminal would give
      // it, and the door ends once it has gone.
      if (endRequested() && !hungUp) {
        kill(child, SIGHUP);
        hungUp = true;
      }
      waitWhileShellRuns();
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);

  // The terminal back in our hands: foreground again, raw, fully redrawn.
  if (s.terminal.present()) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    if (tcgetpgrp(terminalFd) != getpgrp()) tcsetpgrp(terminalFd, getpgrp());
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
}

}  // namespace

void runShell(CallEnds callEnds) {
  MachineState& s = machineState();
  if (!terminalReady()) return;
  s.line.flush();  // the caller is told of the shell before it starts
  presentScreen();
  if (terminalLent())
    runLentShell(callEnds);
  else
    runOwnShell();
  checkpoint();  // an end asked for during the shell, before the screen is taken back
  s.keys.state = base::KeyDecoder::State::ground;
  s.quiet = false;
  presentScreen();
}

}  // namespace services::linuxmachine
