#include "editor/posixterminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "base/rawmode.h"

namespace editor {

namespace {

// The terminal the signal handlers put back: a handler is given nothing but
// the signal's number, so this is its one way to the terminal the program holds.
std::atomic<PosixTerminal*> toRestore{nullptr};
static_assert(std::atomic<PosixTerminal*>::is_always_lock_free, "read inside a signal handler");

// Colours off, the whole screen scrollable again, cursor shown; the cursor
// keeps its place (the scroll region's reset would home it) and then goes
// to the start of the next row for whatever runs after us.
constexpr char kRestoreBytes[] = "\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?25h\r\n";

// A signal ends the program at once: nothing is saved.
void onSignal(int sig) {
  if (PosixTerminal* terminal = toRestore.load()) terminal->restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

PosixTerminal::PosixTerminal() {
  if (!isatty(0) || !isatty(1)) {
    int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      inFd_ = outFd_ = fd;
    }
  }
  toRestore.store(this);
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  // SIGABRT too: an uncaught exception must not leave the terminal raw.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) sigaction(sig, &sa, nullptr);
  setRaw();
}

PosixTerminal::~PosixTerminal() {
  restore();
  PosixTerminal* self = this;
  toRestore.compare_exchange_strong(self, nullptr);
  if (inFd_ > 2) ::close(inFd_);  // the /dev/tty it opened
}

void PosixTerminal::writeAll(const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(outFd_, bytes, n);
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
void PosixTerminal::restore() {
  if (restored_) return;
  restored_ = 1;
  if (drawn_) writeAll(kRestoreBytes, sizeof kRestoreBytes - 1);
  if (raw_) tcsetattr(inFd_, TCSADRAIN, &saved_);
}

void PosixTerminal::gone() {
  restore();
  std::fputs("quconf: the terminal was closed; nothing saved\n", stderr);
  std::exit(1);
}

void PosixTerminal::write(const char* bytes, size_t n) {
  drawn_ = 1;
  writeAll(bytes, n);
}

int PosixTerminal::readByte(int timeoutMs) {
  if (next_ < have_) return input_[next_++];
  for (;;) {
    pollfd p{inFd_, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return -1;
    ssize_t n = ::read(inFd_, input_, sizeof input_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) gone();
    have_ = n;
    next_ = 1;
    return input_[0];
  }
}

void PosixTerminal::setRaw() {
  if (tcgetattr(inFd_, &saved_) != 0) return;  // not a terminal: keys as they come
  termios t = saved_;
  // Ctrl-C ends the editor without saving.
  base::makeRaw(t, base::SignalKeys::interruptOnly);
  if (tcsetattr(inFd_, TCSAFLUSH, &t) == 0) raw_ = true;
}

TerminalSize PosixTerminal::size() const {
  winsize ws{};
  if (ioctl(outFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {};
  return {ws.ws_row, ws.ws_col};
}

}  // namespace editor
