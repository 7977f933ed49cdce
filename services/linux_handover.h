// The caller's line a DOOR32.SYS hands over: the descriptor it names when
// that is an open socket or terminal, else standard input and output.
#pragma once
#include "services/linux_line.h"
#include "services/linux_ports.h"
#include "services/machine.h"

namespace services::linuxmachine {

// Opens the line on the handed-over descriptor. Standard input and output
// serve instead for a handle below 0, one of the three standard descriptors,
// or one that is not open; also for an open one that is neither a socket nor
// a terminal, which is said on standard error. A terminal for a serial line
// (comm type 1) is set up as a mapped device is, its carrier read from its
// modem lines. Telnet runs on a socket only: as the ports file's word says,
// else as the drop file's guess. The descriptor is never shut down or closed:
// the BBS uses it again after the door.
void openHanded(CallerLine& line, const HandedLine& handed, const LineSettings& settings,
                SocketTelnet word);

}  // namespace services::linuxmachine
