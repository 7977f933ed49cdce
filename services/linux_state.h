// The Linux machine's state, one struct, shared by its files.
#pragma once
#include <string>

#include "services/linux_keyboard.h"
#include "services/linux_line.h"
#include "services/linux_terminal.h"

namespace services::linuxmachine {

struct MachineState {
  CallerLine line;
  SysopTerminal terminal;
  KeyDecoder keys;
  bool callerKnown = false;  // expectCaller() has spoken
  bool caller = false;
  // The last poll found nothing and nothing has happened since: a poll now
  // is a loop waiting for input, and may block for a tick.
  bool quiet = false;
  bool ending = false;       // on the way out: no more checkpoints
  // The renderer's next frame and its output, kept to avoid allocations.
  Frame next;
  std::string drawing;
};

MachineState& machineState();

// Shared steps of the machine.
bool terminalReady();             // decides the sysop's terminal when first needed
void pumpKeys();
void presentScreen();
void waitForInput(int64_t limitMs);  // returns early on input or a signal
void checkpoint();                // ends the program when a signal asked for it
void runShell();

}  // namespace services::linuxmachine
