#include "services/linux_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "services/linux_line.h"
#include "services/linux_signals.h"

namespace services::linuxmachine {

namespace {

constexpr int kStalledWriteMs = 250;  // a screen that takes nothing this long is skipped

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

void SysopTerminal::forget() {
  if (taken) release();
  if (fd >= 0) ::close(fd);
  fd = -1;
  decided = false;
}

dev_t SysopTerminal::device() const { return terminalDevice(fd); }

void SysopTerminal::take() {
  if (fd < 0 || taken) return;
  if (tcgetattr(fd, &saved) != 0) {
    lose();
    return;
  }
  termios raw = saved;
  makeRaw(raw);
  tcsetattr(fd, TCSANOW, &raw);
  taken = true;
  rememberForEmergency(kSysopSlot, fd, &saved, kLeaveScreen);
  view.valid = false;
  querySize();
  writeAll(kEnterScreen);
}

void SysopTerminal::release() {
  if (!taken) return;
  writeAll(kLeaveScreen);
  tcsetattr(fd, TCSANOW, &saved);
  rememberForEmergency(kSysopSlot, -1, nullptr, nullptr);
  taken = false;
}

void SysopTerminal::writeAll(const std::string& bytes) {
  size_t done = 0;
  int stalledMs = 0;
  while (fd >= 0 && done < bytes.size()) {
    const ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (k > 0) {
      done += static_cast<size_t>(k);
      stalledMs = 0;
      continue;
    }
    if (k < 0 && errno == EINTR) {
      if (checkpoint) checkpoint();
      continue;
    }
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (stalledMs >= kStalledWriteMs) {
        view.valid = false;
        return;
      }
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 10);
      stalledMs += 10;
      if (checkpoint) checkpoint();
      continue;
    }
    lose();  // EIO: the terminal has gone away
  }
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
  if (taken) tcsetattr(fd, TCSANOW, &saved);
  rememberForEmergency(kSysopSlot, -1, nullptr, nullptr);
  if (fd >= 0) ::close(fd);
  fd = -1;
  taken = false;
  gone = true;
}

}  // namespace services::linuxmachine
