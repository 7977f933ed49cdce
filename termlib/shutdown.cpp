// Every end of the call leaves through DOOREXIT with exit code 0; the hang-up
// drops the line and returns so the caller's end can follow.
#include "termlib/shutdown.h"

#include "services/services.h"
#include "termlib/output.h"
#include "termlib/state.h"
#include "termlib/status.h"

namespace termlib {

void HANGUP() {
  STATUSNOTICE(lib.setup.hangingUp);
  if (!lib.setup.caller) return;
  services::COMDTR(0);
  services::TICKDELAY(lib.setup.hangUpTicks);
  services::COMDTR(1);
}

void LOSTCARRIER() {
  STATUSNOTICE(lib.setup.carrierLost);
  services::TICKDELAY(lib.setup.carrierLostTicks);
  DOOREXIT();
}

void DOOREXIT() {
  if (lib.setup.emulation != Emulation::ascii) SENDDIRECT(lib.ansiReset);
  if (!lib.setup.caller) {
    placeLocalCursor(1, 1);
    clearLocalScreen();
  } else {
    STATUSNOTICE(lib.setup.returningToBbs);
  }
  services::COMCLOSE();
  services::exitProgram(0);
}

}  // namespace termlib
