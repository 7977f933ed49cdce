// The sysop's terminal: the local screen and keyboard of the door. In local
// mode, which the sysop starts by hand, the terminal the door was started in;
// during a call none (headless) but one that `quilbord --attach` lends: a
// terminal the door inherits from the BBS is never the sysop's, be it the
// caller's own line or the console the BBS runs on. Taken over (raw mode,
// alternate screen) when first drawn on or read from, given back on every exit.
#pragma once
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "services/linux_screen.h"

namespace services::linuxmachine {

// The one place that knows which terminal is the sysop's: the door's own in
// local mode, one an attach lends during a call, or none.
struct SysopTerminal {
  // The sysop started the door by hand (local mode: expectCaller(false));
  // until it is said, and for every call, the door has no terminal of its own.
  bool byHand = false;
  bool decided = false;
  bool gone = false;   // it went away during the run: a call goes on headless, local mode ends
  int fd = -1;
  bool taken = false;
  termios saved{};
  TerminalView view;

  // Whether the run serves a caller, as soon as the door knows: the choice
  // of the run's own terminal is made anew at the first need.
  void expectCaller(bool caller);
  // The sysop's terminal, chosen at the first need: only the sysop's own run
  // has one of its own; a call has the one an attach lends, if any.
  bool ready();
  // A terminal an attach lends becomes the sysop's, taken over at its first use.
  void lend(int terminalFd);
  // The lent terminal goes back (its file status flags as they were): the
  // call is headless again. Waits up to waitMs for it to take its last
  // bytes; true when it did (or there was none).
  bool giveBackLent(int flags, int waitMs);
  bool present() const { return fd >= 0; }

  // Bytes the terminal has not taken yet, in order, and since when it has
  // taken none of them (monotonic ms; -1 while it keeps up). Nothing ever
  // waits for a terminal that stopped reading: it is left behind, and a
  // drawing is never cut short in the middle.
  std::string unsent;
  int64_t stalledSinceMs = -1;
  bool atNormalScreen = true;  // its modes and normal screen as before take()

  void take();
  // Back to its modes and normal screen, waiting up to waitMs for it to
  // take the bytes of that; true when it did.
  bool release(int waitMs = kReleaseWaitMs);
  static constexpr int kReleaseWaitMs = 250;
  // Queues the bytes and writes what the terminal takes now, never waiting.
  void write(const std::string& bytes);
  // Writes what waits as far as the terminal takes it now; true when nothing is left.
  bool flush();
  bool behind() const { return !unsent.empty(); }
  bool stalledFor(int64_t ms) const;
  // Waits up to limitMs for the terminal to take what waits; true when it did.
  bool finish(int limitMs);
  // Reads what has arrived without waiting; 0 when nothing has.
  size_t readSome(uint8_t* into, size_t n);
  void querySize();

 private:
  // Picks the terminal of local mode: the controlling terminal, else the one
  // on standard input; none when the door has neither.
  void chooseOwn();
  void forget();                // closes it undecided, so the next need chooses anew
  void lose();
};

}  // namespace services::linuxmachine
