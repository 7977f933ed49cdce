/*
 * Opens, borrows, draws on and gives back the sysop's terminal without letting a slow one hold up
 * the door. ready() settles which descriptor is used; take() saves its settings and switches to
 * raw mode and the other screen, and release() undoes both. Output passes through the unsent
 * queue, which flush() empties as far as the terminal accepts. A hard read or write error ends in
 * lose(), which closes the descriptor, so callers must look at fd again after any input or output.
 */
#include "services/linux_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "base/rawmode.h"
#include "services/linux_clock.h"
#include "services/linux_line.h"
#include "services/linux_signals.h"

namespace services::linuxmachine {

namespace {

// O_NONBLOCK is what gives flush() and readSome() their EAGAIN instead of a wait; O_NOCTTY keeps
// the open from making this the controlling terminal.
int openTerminal(const char* path) {
  return ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

void SysopTerminal::chooseOwn() {
  if (decided) return;
  decided = true;
  int t = openTerminal("/dev/tty");
  if (t < 0 && isatty(STDIN_FILENO)) {
    if (const char* name = ttyname(STDIN_FILENO)) t = openTerminal(name);
  }
  fd = t;
}

void SysopTerminal::expectCaller(bool caller) {
  byHand = !caller;
  if (!taken) forget();  // chosen at the first need
}

bool SysopTerminal::ready() {
  if (!decided && !gone && byHand) chooseOwn();
  return present();
}

void SysopTerminal::lend(int terminalFd) {
  fd = terminalFd;
  unsent.clear();
  stalledSinceMs = -1;
  atNormalScreen = true;
  decided = true;
  gone = false;
  taken = false;
}

bool SysopTerminal::giveBackLent(int flags, int waitMs) {
  bool left = true;
  if (present()) {
    left = release(waitMs);
    // release() may have lost the terminal and closed it already.
    if (fd >= 0) {
      fcntl(fd, F_SETFL, flags);
      ::close(fd);
    }
    fd = -1;
  }
  atNormalScreen = true;
  taken = false;
  // With fd at -1 this keeps ready() from choosing a terminal.
  decided = true;  // headless again
  return left;
}

void SysopTerminal::forget() {
  if (taken) release();
  if (fd >= 0) ::close(fd);
  fd = -1;
  decided = false;
}

void SysopTerminal::take() {
  if (fd < 0 || taken) return;
  if (tcgetattr(fd, &saved) != 0) {
    lose();
    return;
  }
  termios raw = saved;
  base::makeRaw(raw, base::SignalKeys::asBytes);
  tcsetattr(fd, TCSANOW, &raw);
  taken = true;
  // Registered before the screen is switched, so an emergency exit from here on can put both back.
  rememberForEmergency(kSysopSlot, fd, &saved, kLeaveScreen);
  view.valid = false;
  querySize();
  atNormalScreen = false;
  write(kEnterScreen);
}

bool SysopTerminal::release(int waitMs) {
  if (!taken) return atNormalScreen;
  write(kLeaveScreen);
  atNormalScreen = finish(waitMs);
  // What it did not take is given up: its screen is unknown from here.
  unsent.clear();
  stalledSinceMs = -1;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &saved);
  rememberForEmergency(kSysopSlot, -1, nullptr, nullptr);
  taken = false;
  return atNormalScreen;
}

void SysopTerminal::write(const std::string& bytes) {
  if (fd < 0) return;
  unsent += bytes;
  flush();
}

bool SysopTerminal::flush() {
  size_t done = 0;
  while (fd >= 0 && done < unsent.size()) {
    const ssize_t k = ::write(fd, unsent.data() + done, unsent.size() - done);
    if (k > 0) {
      done += static_cast<size_t>(k);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    lose();  // EIO: the terminal has gone away
    return true;
  }
  unsent.erase(0, done);
  if (unsent.empty()) {
    stalledSinceMs = -1;
    return true;
  }
  // Any progress restarts the count: if 40 of 100 bytes go at 5000 ms and none at 9000, it stays
  // 5000 and stalledFor(4000) is true.
  if (done > 0 || stalledSinceMs < 0) stalledSinceMs = monotonicMs();
  return false;
}

bool SysopTerminal::finish(int limitMs) {
  const int64_t giveUp = monotonicMs() + limitMs;
  while (!flush()) {
    const int64_t left = giveUp - monotonicMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    // The result is not needed: after a timeout or a signal the loop flushes again and works out
    // the time left, 150 ms if 100 of 250 have passed.
    poll(&p, 1, static_cast<int>(left));
  }
  // flush() also returns true when the terminal was lost, so only an open descriptor means the
  // bytes were taken.
  return fd >= 0;
}

bool SysopTerminal::stalledFor(int64_t ms) const {
  return stalledSinceMs >= 0 && monotonicMs() - stalledSinceMs >= ms;
}

size_t SysopTerminal::readSome(uint8_t* into, size_t n) {
  if (fd < 0 || n == 0) return 0;
  for (;;) {
    const ssize_t k = ::read(fd, into, n);
    if (k > 0) return static_cast<size_t>(k);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    lose();  // end of file or EIO: the terminal was hung up
    return 0;
  }
}

void SysopTerminal::querySize() {
  winsize ws{};
  if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    view.rows = ws.ws_row;
    view.columns = ws.ws_col;
  } else {
    view.rows = kRows;
    view.columns = kColumns;
  }
}

void SysopTerminal::lose() {
  // Must come before the close, while fd still names the terminal.
  if (taken) tcsetattr(fd, TCSANOW, &saved);
  unsent.clear();
  stalledSinceMs = -1;
  rememberForEmergency(kSysopSlot, -1, nullptr, nullptr);
  if (fd >= 0) ::close(fd);
  fd = -1;
  taken = false;
  gone = true;
}

}  // namespace services::linuxmachine
