#include "services/linux_handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace services::linuxmachine {

namespace {

using Kind = HandedDescriptor::Kind;

void sayNotALine(int fd) {
  const std::string text = "Quillboard: descriptor " + std::to_string(fd) +
                           " from the drop file is neither a socket nor a terminal;"
                           " the caller is taken on standard input and output\n";
  ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;  // standard error is the BBS's log: nothing to do if it is gone
}

}  // namespace

HandedDescriptor inspectHanded(const HandedLine& line) {
  HandedDescriptor d{line, Kind::none};
  struct stat st{};
  const int fd = line.handle;
  if (fd <= STDERR_FILENO || fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0) return d;
  d.kind = S_ISSOCK(st.st_mode) ? Kind::socket : isatty(fd) ? Kind::terminal : Kind::other;
  // A local comm type names a line only in a socket; anything else there is
  // no line of the caller's, and needs no word on standard error.
  if (line.socketOnly && d.kind != Kind::socket) d.kind = Kind::none;
  if (d.kind != Kind::other) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return d;
}

void openHanded(CallerLine& line, const HandedDescriptor& handed, const LineSettings& settings,
                SocketTelnet word) {
  const int fd = handed.line.handle;
  if (handed.kind == Kind::none || handed.kind == Kind::other) {
    if (handed.kind == Kind::other) sayNotALine(fd);
    line.openStreams(STDIN_FILENO, STDOUT_FILENO);
    return;
  }
  line.openStreams(fd, fd);
  const bool telnet = word == SocketTelnet::unsaid ? handed.line.telnet : word == SocketTelnet::telnet;
  if (handed.kind == Kind::socket && telnet) {
    line.telnetFilter.emplace();
    line.doubleIac = true;
  }
  // A serial line the BBS opened.
  if (handed.kind == Kind::terminal && handed.line.serial) line.setUpSerial(settings, settings.speed, true);
}

}  // namespace services::linuxmachine
