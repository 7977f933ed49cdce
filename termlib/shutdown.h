// Every way the call ends: the normal exit, the hang-up, the carrier loss.
#pragma once

namespace termlib {

struct Library;

void HANGUP(Library& lib);
[[noreturn]] void LOSTCARRIER(Library& lib);
[[noreturn]] void DOOREXIT(Library& lib);

}  // namespace termlib
