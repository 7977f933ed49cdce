#include "services/linux_signals.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace services::linuxmachine {

namespace {

// A signal handler sees nothing but what lies at namespace scope: these flags
// and what the emergency exit puts back are the machine's only state kept
// there, for that reason; the rest is the machine's own.
volatile sig_atomic_t hangup = 0;
volatile sig_atomic_t endSignal = 0;
volatile sig_atomic_t resized = 0;

struct Emergency {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  termios settings{};
  const char* leave = nullptr;
};
Emergency emergency[3];
const char* volatile emergencySocket = nullptr;
volatile sig_atomic_t wakeFd = -1;

void wakeTheWait() {
  const int fd = wakeFd;
  if (fd < 0) return;
  const int saved = errno;
  const uint64_t one = 1;
  ssize_t ignored = write(fd, &one, sizeof one);
  (void)ignored;
  errno = saved;
}

// Only async-signal-safe calls: tcsetattr, write, unlink, _exit.
void emergencyExit(int sig) {
  for (Emergency& e : emergency) {
    if (!e.armed) continue;
    if (e.leave) {
      ssize_t ignored = write(e.fd, e.leave, std::strlen(e.leave));
      (void)ignored;
    }
    tcsetattr(e.fd, TCSANOW, &e.settings);
  }
  if (const char* path = emergencySocket) unlink(path);
  _exit(128 + sig);
}

void onSignal(int sig) {
  switch (sig) {
    case SIGHUP: hangup = 1; break;
    case SIGWINCH: resized = 1; break;
    default:
      if (endSignal) emergencyExit(sig);
      endSignal = sig;
      break;
  }
  wakeTheWait();
}

}  // namespace

void installSignals() {
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  // No SA_RESTART: a wait or a blocked write returns so the flags are seen.
  struct sigaction act{};
  act.sa_handler = onSignal;
  sigemptyset(&act.sa_mask);
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGWINCH}) sigaction(sig, &act, nullptr);
}

bool makeSignalWake() {
  if (wakeFd >= 0) return false;
  wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return true;
}

int signalWakeFd() { return wakeFd; }

void drainSignalWake() {
  uint64_t count = 0;
  if (wakeFd >= 0) {
    ssize_t ignored = read(wakeFd, &count, sizeof count);
    (void)ignored;
  }
}

bool hangupSeen() { return hangup != 0; }
int endRequested() { return endSignal; }

bool takeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

void clearSignals() {
  hangup = 0;
  endSignal = 0;
  resized = 0;
}

void rememberForEmergency(int slot, int fd, const termios* settings, const char* leaveBytes) {
  Emergency& e = emergency[slot];
  e.armed = 0;
  if (!settings) return;
  e.fd = fd;
  e.settings = *settings;
  e.leave = leaveBytes;
  e.armed = 1;
}

void rememberSocketForEmergency(const char* path) { emergencySocket = path; }

}  // namespace services::linuxmachine
