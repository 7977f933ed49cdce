#include "services/linux_handover.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace services::linuxmachine {

namespace {

void sayNotALine(int fd) {
  const std::string text = "Quillboard: descriptor " + std::to_string(fd) +
                           " from the drop file is neither a socket nor a terminal;"
                           " the caller is taken on standard input and output\n";
  ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;  // standard error is the BBS's log: nothing to do if it is gone
}

// A serial line the BBS opened: raw in the data format and flow control asked
// for, the carrier from its modem lines when it has them.
void setUpSerial(CallerLine& line, int fd, const LineSettings& settings) {
  line.serial = true;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    makeSerial(t, settings, settings.speed);
    tcsetattr(fd, TCSANOW, &t);
  }
  int bits = 0;
  line.watchCarrierDetect = ioctl(fd, TIOCMGET, &bits) == 0;
}

}  // namespace

void openHanded(CallerLine& line, const HandedLine& handed, const LineSettings& settings,
                SocketTelnet word) {
  const int fd = handed.handle;
  struct stat st{};
  if (fd <= STDERR_FILENO || fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0) {
    line.openStreams(STDIN_FILENO, STDOUT_FILENO);
    return;
  }
  const bool socket = S_ISSOCK(st.st_mode);
  if (!socket && !isatty(fd)) {
    sayNotALine(fd);
    line.openStreams(STDIN_FILENO, STDOUT_FILENO);
    return;
  }
  // Not passed on to the sysop's shell: the caller's connection stays the door's.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  line.openStreams(fd, fd);
  const bool telnet = word == SocketTelnet::unsaid ? handed.telnet : word == SocketTelnet::telnet;
  if (socket && telnet) line.telnetFilter.emplace();
  if (!socket && handed.serial) setUpSerial(line, fd, settings);
}

}  // namespace services::linuxmachine
