// The sysop's terminal: the local screen and keyboard of the door. In local
// mode the terminal the door was started in; with a caller the controlling
// terminal only when it is not the caller's line; otherwise none (headless).
// Taken over (raw mode, alternate screen) when first drawn on or read from,
// given back on every exit.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "services/linux_screen.h"

namespace services::linuxmachine {

struct CallerLine;

struct SysopTerminal {
  bool decided = false;
  bool gone = false;   // it went away during the run: a call goes on headless, local mode ends
  int fd = -1;
  bool taken = false;
  termios saved{};
  TerminalView view;
  void (*checkpoint)() = nullptr;

  // Picks the terminal: with a caller, never the caller's own device.
  void choose(bool caller, const CallerLine& line);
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
