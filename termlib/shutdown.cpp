// Every end of the call leaves through DOOREXIT with exit code 0; the hang-up
// drops the line and returns so the caller's end can follow.
#include "termlib/shutdown.h"

#include "services/services.h"
#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/status.h"

namespace termlib {

void HANGUP(Library& lib) {
  STATUSNOTICE(lib, lib.setup.hangingUp);
  if (!lib.setup.caller) return;
  services::COMDTR(0);
  services::TICKDELAY(lib.setup.hangUpTicks);
  services::COMDTR(1);
}

void LOSTCARRIER(Library& lib) {
  STATUSNOTICE(lib, lib.setup.carrierLost);
  services::TICKDELAY(lib.setup.carrierLostTicks);
  DOOREXIT(lib);
}

void DOOREXIT(Library& lib) {
  if (lib.setup.emulation != Emulation::ascii) SENDDIRECT(lib, lib.ansiReset);
  if (!lib.setup.caller) {
    placeLocalCursor(lib, 1, 1);
    clearLocalScreen(lib);
  } else {
    STATUSNOTICE(lib, lib.setup.returningToBbs);
  }
  services::COMCLOSE();
  services::exitProgram(0);
}

}  // namespace termlib
