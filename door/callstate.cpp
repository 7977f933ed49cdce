#include "door/callstate.h"

namespace door {

CallState call;

void resetCall() { call = CallState{}; }

}  // namespace door
