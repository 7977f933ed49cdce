#include "door/callstate.h"

#include "services/services.h"

namespace door {

CallState call;

void resetCall() { call = CallState{}; }

bool hasCaller() { return call.DROPTYPE > 0; }

int16_t namedPort() { return static_cast<int16_t>(services::TEXTTOLONG(call.COMPORT)); }

}  // namespace door
