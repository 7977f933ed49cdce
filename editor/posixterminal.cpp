#include "editor/posixterminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace editor {

namespace {

struct PosixTerminal {
  int inFd = 0;
  int outFd = 1;
  bool raw = false;  // saved holds the modes to go back to
  termios saved{};
  volatile sig_atomic_t drawn = 0;  // something was written: colours and region to undo
  volatile sig_atomic_t restored = 0;
  // Bytes read from the terminal but not yet handed out.
  unsigned char input[256];
  ssize_t have = 0, next = 0;
};

PosixTerminal term;

// Colours off, the whole screen scrollable again, cursor shown; the cursor
// keeps its place (the scroll region's reset would home it) and then goes
// to the start of the next row for whatever runs after us.
constexpr char kRestoreBytes[] = "\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?25h\r\n";

void writeAll(const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(term.outFd, bytes, n);
    if (w > 0) {
      bytes += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the terminal is gone; nothing left to show anything on
    }
  }
}

// Only async-signal-safe calls: it also runs inside the signal handler.
void restoreNow() {
  if (term.restored) return;
  term.restored = 1;
  if (term.drawn) writeAll(kRestoreBytes, sizeof kRestoreBytes - 1);
  if (term.raw) tcsetattr(term.inFd, TCSADRAIN, &term.saved);
}

// A signal ends the program at once: nothing is saved.
void onSignal(int sig) {
  restoreNow();
  signal(sig, SIG_DFL);
  raise(sig);
}

void terminalGone() {
  restoreNow();
  std::fputs("quconf: the terminal was closed; nothing saved\n", stderr);
  std::exit(1);
}

void writeBytes(const char* bytes, size_t n) {
  term.drawn = 1;
  writeAll(bytes, n);
}

int readByte(int timeoutMs) {
  if (term.next < term.have) return term.input[term.next++];
  for (;;) {
    pollfd p{term.inFd, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return -1;
    ssize_t n = ::read(term.inFd, term.input, sizeof term.input);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) terminalGone();
    term.have = n;
    term.next = 1;
    return term.input[0];
  }
}

void setRaw() {
  if (tcgetattr(term.inFd, &term.saved) != 0) return;  // not a terminal: keys as they come
  termios t = term.saved;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG stays: Ctrl-C ends the editor without saving. Ctrl-Z would stop it
  // with the terminal raw, so it is an ordinary key.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(term.inFd, TCSAFLUSH, &t) == 0) term.raw = true;
}

}  // namespace

Terminal openPosixTerminal() {
  if (!isatty(0) || !isatty(1)) {
    int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      term.inFd = term.outFd = fd;
    }
  }
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  // SIGABRT too: an uncaught exception must not leave the terminal raw.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) sigaction(sig, &sa, nullptr);
  setRaw();
  std::atexit(restoreNow);
  return Terminal{writeBytes, readByte};
}

TerminalSize posixTerminalSize() {
  winsize ws{};
  if (ioctl(term.outFd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {};
  return {ws.ws_row, ws.ws_col};
}

void restorePosixTerminal() { restoreNow(); }

}  // namespace editor
