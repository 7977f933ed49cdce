#include "services/linux_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/fatal.h"
#include "base/rawmode.h"
#include "services/linux_signals.h"

namespace services::linuxmachine {

namespace {

constexpr size_t kBlockingChunk = 256;  // fits a pipe or terminal that polled writable
constexpr size_t kPurgeLimit = 65536;   // a flood cannot keep a purge busy

// A descriptor of our own with O_NONBLOCK, so the inherited one (shared with
// the BBS) keeps its flags. Sockets need none: each call says MSG_DONTWAIT.
Endpoint makeEndpoint(int fd, bool forWriting) {
  Endpoint e;
  e.fd = e.original = fd;
  struct stat st{};
  if (fstat(fd, &st) != 0) return e;
  if (S_ISSOCK(st.st_mode)) {
    e.mode = Endpoint::Mode::socket;
    return e;
  }
  if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) return e;  // a plain file never blocks
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  const int flags = (forWriting ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  const int own = ::open(path, flags);
  if (own >= 0) {
    e.fd = own;
    e.owned = true;
    e.mode = Endpoint::Mode::nonblocking;
  }
  return e;
}

bool isHardError(int err) { return err != EAGAIN && err != EWOULDBLOCK && err != EINTR; }

// Whether an inherited (blocking) descriptor can be used at once for events;
// if not, errno says why: EAGAIN not yet, EBADF no such descriptor.
bool readyNow(int fd, short events) {
  pollfd p{fd, events, 0};
  if (poll(&p, 1, 0) <= 0) {
    errno = EAGAIN;
    return false;
  }
  if (p.revents & POLLNVAL) {
    errno = EBADF;
    return false;
  }
  return true;
}

// Reads without blocking: > 0 bytes, 0 end of file, -1 with errno.
ssize_t readSome(const Endpoint& e, uint8_t* into, size_t n) {
  switch (e.mode) {
    case Endpoint::Mode::socket: return recv(e.fd, into, n, MSG_DONTWAIT);
    case Endpoint::Mode::nonblocking: return ::read(e.fd, into, n);
    case Endpoint::Mode::blocking: return readyNow(e.fd, POLLIN) ? ::read(e.fd, into, n) : -1;
  }
  return -1;
}

ssize_t writeSome(const Endpoint& e, const char* bytes, size_t n) {
  switch (e.mode) {
    case Endpoint::Mode::socket: return send(e.fd, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    case Endpoint::Mode::nonblocking: return ::write(e.fd, bytes, n);
    case Endpoint::Mode::blocking:
      if (!readyNow(e.fd, POLLOUT)) return -1;
      return ::write(e.fd, bytes, n < kBlockingChunk ? n : kBlockingChunk);
  }
  return -1;
}

// Saves a terminal's settings for close().
bool save(int fd, SavedTerminal& saved) {
  if (!isatty(fd) || tcgetattr(fd, &saved.settings) != 0) return false;
  saved.fd = fd;
  saved.valid = true;
  return true;
}

// Saves a terminal's settings for close() and applies the change to them.
template <typename Change>
bool saveAndSet(int fd, SavedTerminal& saved, Change change) {
  if (!save(fd, saved)) return false;
  termios t = saved.settings;
  change(t);
  tcsetattr(fd, TCSANOW, &t);
  return true;
}

// A line on standard input and output: raw, no signal keys.
void rawLine(termios& t) { base::makeRaw(t, base::SignalKeys::asBytes); }

}  // namespace

dev_t terminalDevice(int fd) {
  struct stat st{};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  // /dev/tty and /dev/console stand for another terminal: ask for the real one.
  unsigned int real = 0;
  if (isatty(fd) && ioctl(fd, TIOCGDEV, &real) == 0) {
    const unsigned int major = (real & 0xFFF00u) >> 8;
    const unsigned int minor = (real & 0xFFu) | ((real >> 12) & 0xFFF00u);
    return makedev(major, minor);
  }
  return st.st_rdev;
}

void makeSerial(termios& t, const LineSettings& settings, int32_t speed) {
  base::makeRaw(t, base::SignalKeys::asBytes);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS);
  t.c_cflag |= (settings.dataBits == 7 ? CS7 : CS8) | CREAD | CLOCAL;
  if (settings.parity == 1) t.c_cflag |= PARENB | PARODD;
  if (settings.parity == 2) t.c_cflag |= PARENB;
  if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
  if (settings.flow != 0 && settings.flow != 2) t.c_iflag |= IXON | IXOFF;
  if (settings.flow != 0 && settings.flow != 1) t.c_cflag |= CRTSCTS;
  if (speed > 0) {
    const speed_t s = nearestSpeed(speed);
    cfsetispeed(&t, s);
    cfsetospeed(&t, s);
  }
}

speed_t nearestSpeed(int32_t bitsPerSecond) {
  struct Rate {
    int32_t bits;
    speed_t code;
  };
  static constexpr Rate kRates[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},
      {150, B150},       {200, B200},       {300, B300},       {600, B600},
      {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
      {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000},
  };
  // Nearest by ratio, as a rate a little off is what a UART divisor gives too.
  const Rate* best = &kRates[0];
  for (const Rate& r : kRates) {
    const double want = bitsPerSecond, have = r.bits, was = best->bits;
    if ((have > want ? have / want : want / have) <= (was > want ? was / want : want / was)) best = &r;
  }
  return best->code;
}

void CallerLine::openStreams(int inFd, int outFd) {
  close();
  in = makeEndpoint(inFd, false);
  out = makeEndpoint(outFd, true);
  serial = false;
  watchCarrierDetect = false;
  dead = false;
  head = count = 0;
  if (saveAndSet(inFd, savedIn, rawLine))
    rememberForEmergency(kLineSlot, inFd, &savedIn.settings, nullptr);
  const dev_t inDevice = terminalDevice(inFd);
  if (outFd != inFd && (inDevice == 0 || terminalDevice(outFd) != inDevice) &&
      saveAndSet(outFd, savedOut, rawLine))
    rememberForEmergency(kOutputSlot, outFd, &savedOut.settings, nullptr);
  open = true;
}

void CallerLine::openDevice(const PortMapping& mapping, const LineSettings& settings) {
  close();
  const int fd = ::open(mapping.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) base::fatalError(base::errorText(errno), mapping.device);
  in.fd = in.original = fd;
  in.owned = true;
  in.mode = Endpoint::Mode::nonblocking;
  out = in;
  out.owned = false;  // one descriptor, closed once
  dead = false;
  head = count = 0;
  if (save(fd, savedIn)) {
    // Back to the settings found at the end, but never a hang-up on the close.
    savedIn.settings.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    rememberForEmergency(kLineSlot, fd, &savedIn.settings, nullptr);
  }
  setUpSerial(settings, settings.speed != 0 ? settings.speed : mapping.speed, !mapping.ignoreCarrier);
  int raise = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &raise);  // a device without modem lines just refuses
  open = true;
}

void CallerLine::setUpSerial(const LineSettings& settings, int32_t speed, bool watchCarrier) {
  serial = true;
  const int fd = in.original;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    makeSerial(t, settings, speed);
    tcsetattr(fd, TCSANOW, &t);
  }
  int bits = 0;
  watchCarrierDetect = watchCarrier && ioctl(fd, TIOCMGET, &bits) == 0;
}

void CallerLine::close() {
  if (open) flush();  // what the door sent before its end, as far as the line takes it now
  dropUnsent();
  if (savedOut.valid) tcsetattr(savedOut.fd, TCSANOW, &savedOut.settings);
  if (savedIn.valid) tcsetattr(savedIn.fd, TCSANOW, &savedIn.settings);
  rememberForEmergency(kLineSlot, -1, nullptr, nullptr);
  rememberForEmergency(kOutputSlot, -1, nullptr, nullptr);
  savedIn = SavedTerminal{};
  savedOut = SavedTerminal{};
  if (in.owned) ::close(in.fd);
  if (out.owned) ::close(out.fd);
  in = Endpoint{};
  out = Endpoint{};
  open = false;
  serial = false;
  telnetFilter.reset();
  enterFolder = lineends::Folder{};
  doubleIac = false;
}

size_t CallerLine::telnetIn(const uint8_t* bytes, size_t n, uint8_t* data) {
  n = telnet::receive(*telnetFilter, bytes, n, data);
  outgoing += telnetFilter->replies;  // whole answers, after whole escaped output
  telnetFilter->replies.clear();
  return n;
}

void CallerLine::push(const uint8_t* bytes, size_t n) {
  uint8_t data[kReceiveBuffer];
  if (n > sizeof data) n = sizeof data;  // n is at most the ring's room, so it fits
  n = telnetFilter ? telnetIn(bytes, n, data) : lineends::fold(enterFolder, bytes, n, data);
  bytes = data;
  for (size_t i = 0; i < n; ++i) ring[(head + count + i) % kReceiveBuffer] = bytes[i];
  count += n;
}

void CallerLine::pump() {
  if (!open || dead) return;
  uint8_t chunk[kReceiveBuffer];
  while (count < kReceiveBuffer) {
    const ssize_t k = readSome(in, chunk, kReceiveBuffer - count);
    if (k > 0) {
      push(chunk, static_cast<size_t>(k));
      continue;
    }
    if (k == 0 || isHardError(errno)) dead = true;  // end of file, EIO, ECONNRESET ...
    if (k < 0 && errno == EINTR) continue;
    break;
  }
}

bool CallerLine::waiting() {
  if (count == 0) pump();
  return count > 0;
}

uint8_t CallerLine::read() {
  if (count == 0) return 0;
  const uint8_t b = ring[head];
  head = (head + 1) % kReceiveBuffer;
  --count;
  return b;
}

void CallerLine::purge() {
  flush();
  head = count = 0;
  if (!open || dead) return;
  if (isatty(in.original)) tcflush(in.original, TCIFLUSH);
  uint8_t chunk[4096];
  for (size_t drained = 0; drained < kPurgeLimit;) {
    const ssize_t k = readSome(in, chunk, sizeof chunk);
    if (k > 0) {
      drained += static_cast<size_t>(k);
      // Telnet commands among the bytes thrown away still count, and keep the
      // filters in step: a CR thrown away still owns the LF after it.
      if (telnetFilter)
        telnetIn(chunk, static_cast<size_t>(k), chunk);
      else
        lineends::fold(enterFolder, chunk, static_cast<size_t>(k), chunk);
      continue;
    }
    if (k == 0 || isHardError(errno)) dead = true;
    if (k < 0 && errno == EINTR) continue;
    break;
  }
}

bool CallerLine::noCarrier() {
  if (!open) return false;
  if (hangupSeen() || dead) return true;
  if (watchCarrierDetect) {
    int bits = 0;
    if (ioctl(in.fd, TIOCMGET, &bits) == 0 && !(bits & TIOCM_CAR)) return true;
  }
  return false;
}

void CallerLine::dtr(bool on) {
  // On a pseudo-terminal, pipe or socket the BBS owns the connection: a hang-up
  // there is the door's exit, never a shutdown of the line.
  if (!open || !serial) return;
  int bit = TIOCM_DTR;
  ioctl(in.fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}

void CallerLine::queue(const char* bytes, size_t n) {
  if (doubleIac)
    telnet::escape(bytes, n, outgoing);
  else
    outgoing.append(bytes, n);
}

void CallerLine::send(const char* bytes, size_t n, bool dropWhileNoCarrier) {
  if (!open || dead || n == 0) return;
  if (dropWhileNoCarrier && noCarrier()) return;
  queue(bytes, n);
  if (!backlogged()) return;
  flush();
  // A line whose far end is gone may only say so on the way in (an end of
  // file behind the data): look there too while the door only sends.
  if (count == 0) pump();
}

void CallerLine::flush() {
  while (unsent() > 0 && open && !dead) {
    const ssize_t k = writeSome(out, outgoing.data() + sentUpTo, unsent());
    if (k > 0) {
      sentUpTo += static_cast<size_t>(k);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && isHardError(errno)) {
      dead = true;  // EPIPE, EIO, ECONNRESET: the other side is gone
      break;
    }
    if (noCarrier()) dropUnsent();
    break;
  }
  if (dead) dropUnsent();
  if (sentUpTo == outgoing.size()) {
    outgoing.clear();
    sentUpTo = 0;
  } else if (sentUpTo >= kSendBuffer) {
    outgoing.erase(0, sentUpTo);
    sentUpTo = 0;
  }
}

void CallerLine::dropUnsent() {
  outgoing.clear();
  sentUpTo = 0;
}

int CallerLine::inputFd() const { return open && !dead && count < kReceiveBuffer ? in.fd : -1; }

int CallerLine::outputFd() const { return open && !dead && unsent() > 0 ? out.fd : -1; }

bool CallerLine::onStandardOutput() const { return open && !serial && out.original == STDOUT_FILENO; }

}  // namespace services::linuxmachine
