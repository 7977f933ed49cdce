// The sysop's terminal: the local screen and keyboard of the door. In local
// mode, which the sysop starts by hand, the terminal the door was started in;
// during a call none (headless) but one that `quilbord --attach` lends: a
// terminal the door inherits from the BBS is never the sysop's, be it the
// caller's own line or the console the BBS runs on. Taken over (raw mode,
// alternate screen) when first drawn on or read from, given back on every exit.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "services/linux_screen.h"

namespace services::linuxmachine {

struct SysopTerminal {
  bool decided = false;
  bool gone = false;   // it went away during the run: a call goes on headless, local mode ends
  int fd = -1;
  bool taken = false;
  termios saved{};
  TerminalView view;
  void (*checkpoint)() = nullptr;

  // Picks the terminal of local mode: the controlling terminal, else the one
  // on standard input; none when the door has neither.
  void chooseOwn();
  void forget();                // closes it undecided, so the next need chooses anew
  bool present() const { return fd >= 0; }

  void take();
  void release();
  // Writes all of it unless the terminal stops taking bytes for long; then
  // the rest is dropped and the next drawing is a full one.
  void writeAll(const std::string& bytes);
  // Reads what has arrived without waiting; 0 when nothing has.
  size_t readSome(uint8_t* into, size_t n);
  void querySize();
  dev_t device() const;

 private:
  void lose();
};

}  // namespace services::linuxmachine
