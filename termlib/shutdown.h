// Every way the call ends: the normal exit, the hang-up, the carrier loss.
#pragma once

namespace termlib {

void HANGUP();
[[noreturn]] void LOSTCARRIER();
[[noreturn]] void DOOREXIT();

}  // namespace termlib
