/*
 * Edits single flags of the caller's termios, so its speed and other settings stay.
 */
#include "base/rawmode.h"

#include <unistd.h>

namespace base {

void makeRaw(termios& t, SignalKeys keys) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | INPCK);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  if (keys == SignalKeys::asBytes) {
    t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  } else {
    // ISIG itself stays as the caller had it.
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
  }
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8 | CREAD;
  // With ICANON off, a blocking read waits untimed for one byte.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

}  // namespace base
