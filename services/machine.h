// What a machine must provide. The services forward here; the video buffer,
// the cursor and the reading of numbers are common code, each machine's
// buffer and cursor its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/services.h"

namespace services {

// How COMOPEN asks for the line to be set. A serial device takes them; a
// pseudo-terminal, pipe or socket is always 8 bits and has no speed.
struct LineSettings {
  int dataBits = 8;   // 7 or 8
  int parity = 0;     // 0 none, 1 odd, 2 even
  int stopBits = 1;   // 2, anything else 1
  int32_t speed = 0;  // bit/s; 0 leaves the line as it was
  int flow = 0;       // 0 none, 1 XON/XOFF, 2 RTS/CTS, any other both
};

// What the services keep of a machine between calls, the same on every
// machine: its text memory and hardware cursor, which the library draws in
// and the machine shows on the sysop's terminal, and its line's flags.
struct ServicedState {
  uint8_t video[kVideoBytes];  // as a mode set leaves it: blanks in light grey on black
  int16_t cursorRow = 1, cursorColumn = 1;
  bool cursorShown = true;
  bool portOpen = false;    // COMOPEN opened a port (port 0 opens nothing)
  int16_t watchMode = 0;    // COMWATCH's: 1 and 2 drop what is sent while the carrier is down
  bool keysInHand = false;  // the library holds caller keys it took from the line

  ServicedState() {
    for (int i = 0; i < kVideoBytes; i += 2) {
      video[i] = ' ';
      video[i + 1] = 7;
    }
  }
};

class Machine {
 public:
  virtual ~Machine() = default;

  ServicedState serviced;

  // Caller's line. lineOpen() is never called for port 0 (the services keep "not open").
  virtual void lineOpen(int port, const LineSettings& settings) = 0;
  virtual void lineClose() = 0;
  // The line a drop file hands over, for every lineOpen() after it.
  virtual void lineHandOver(const HandedLine& line) = 0;
  virtual bool lineWaiting() = 0;                       // a received byte waits
  virtual uint8_t lineRead() = 0;                       // only after lineWaiting()
  // Takes every byte for sending, in order, without waiting; when
  // dropWhileNoCarrier is set and the carrier is down it drops them.
  virtual void lineSend(const char* bytes, size_t n, bool dropWhileNoCarrier) = 0;
  // More bytes wait to go out than the output buffer holds: waits until the
  // line takes some, a tick at most, then tells whether that is still so.
  virtual bool lineBacklogged() = 0;
  virtual void linePurge() = 0;
  virtual bool lineNoCarrier() = 0;
  virtual void lineDtr(bool on) = 0;
  // The character set the settings give the caller's line.
  virtual Charset lineCharset() = 0;

  // Sysop's keyboard: 0 none, char code 1..255, or -scan code.
  virtual int16_t keyRead() = 0;
  virtual bool keyWaiting() = 0;
  virtual bool altHeld() = 0;                           // Alt with the waiting key

  // Clock.
  virtual int32_t ticks() = 0;                          // since local midnight
  virtual void delayTicks(int n) = 0;                   // n > 0
  virtual DateTime localTime() = 0;
  // Gives the time slice back: blocks until input or one tick passes.
  virtual void release() = 0;
  // The same until input or `ticks` ticks after the tick count `from`; a
  // machine whose clock does not run takes it as a release.
  virtual void releaseUntil(int32_t from, int32_t ticks) {
    (void)from;
    (void)ticks;
    release();
  }

  // Sysop's screen: draw what changed in the video buffer and the cursor.
  virtual void present() = 0;
  virtual bool hasSysopTerminal() = 0;
  virtual void expectCaller(bool caller) = 0;
  virtual void consoleText(const std::string& text) = 0;
  virtual void consoleClear() = 0;  // only on a sysop's terminal
  virtual void runShell(CallEnds callEnds) = 0;
  // The sysop's after-save command for a stored line (announceSavedLine).
  virtual std::string afterSave(const SavedLine& line) = 0;
  [[noreturn]] virtual void exitProgram(int code) = 0;
};

// Chooses the machine the services forward to (they do not own it) and
// returns the one chosen before. A program chooses once at start; a machine
// made for a while (the offline machine) chooses itself and puts the one
// before it back.
Machine* useMachine(Machine* machine);
Machine& currentMachine();
Machine* machineInUse();  // nullptr before one is chosen

// The services' state of the current machine (text memory, cursor, line
// flags) as at the start of a run: for tests.
void resetServices();

}  // namespace services
