// The caller's line a DOOR32.SYS hands over: the descriptor it names when
// that is an open socket or terminal, else standard input and output.
#pragma once
#include "services/linux_line.h"
#include "services/linux_ports.h"
#include "services/machine.h"

namespace services::linuxmachine {

// What a handed-over descriptor was when the drop file named it.
struct HandedDescriptor {
  enum class Kind {
    none,      // below 0, one of the three standard descriptors, not open, or
               // not a socket where only one counts
    socket,
    terminal,
    other,     // open, but neither
  };
  HandedLine line;
  Kind kind = Kind::none;
};

// Looks at the descriptor at once, before the door opens any of its own that
// could get the same number. A socket or terminal is kept from the sysop's
// shell (close on exec).
HandedDescriptor inspectHanded(const HandedLine& line);

// Opens the line on the handed-over descriptor; on standard input and output
// when it is none or other (other is said on standard error). A terminal for
// a serial line (comm type 1) is set up as a mapped device is, its carrier
// read from its modem lines. Telnet runs on a socket only: as the ports
// file's word says, else as the drop file guessed. The descriptor is never
// shut down or closed: the BBS uses it again after the door.
void openHanded(CallerLine& line, const HandedDescriptor& handed, const LineSettings& settings,
                SocketTelnet word);

}  // namespace services::linuxmachine
