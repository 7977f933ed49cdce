// The sysop's commands for the calls running in the door directory, instead
// of serving a call: `--calls` lists them, `--attach [ID]` lends this
// terminal to one as its sysop's terminal until Ctrl-] or its end.
#pragma once
#include <string>

#include "door/callstate.h"

namespace termlib {
struct Library;
}

namespace door {

// --calls: lists the calls; returns the exit code.
int listCalls();

// --attach [ID]: lends this terminal to the call named (the only one when
// the ID is empty) until it is given back; returns the exit code.
int attachToCall(const std::string& id);

// During a call: lets a sysop attach to it, under the node number the drop
// file gives, else its COM port. When the directory refuses the socket, that
// is said on standard error at once, and the text is returned for the log.
// What the calls' list shows of the call is read from lib as it then stands.
std::string offerSysopAttach(termlib::Library& lib, const CallState& call);

// What the sysop types for this call: the node number, else "COM<port>".
std::string callId(const CallState& call);

}  // namespace door
