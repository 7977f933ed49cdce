#include "door/callstate.h"

namespace door {

CallState call;

void RESETCALL() { call = CallState{}; }

}  // namespace door
