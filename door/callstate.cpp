#include "door/callstate.h"

#include "services/services.h"

namespace door {

CallState call;

void resetCall() { call = CallState{}; }

bool hasCaller() { return call.DROPTYPE > 0; }

bool commandLineEmpty() { return call.commandLine.find_first_not_of(' ') == std::string::npos; }

int16_t namedPort() { return static_cast<int16_t>(services::TEXTTOLONG(call.COMPORT)); }

}  // namespace door
