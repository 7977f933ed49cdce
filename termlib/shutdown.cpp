// Every end of the call leaves through DOOREXIT with exit code 0; the hang-up
// drops the line and returns so the caller's end can follow.
#include "termlib/shutdown.h"

#include "services/services.h"
#include "termlib/output.h"
#include "termlib/startup.h"
#include "termlib/state.h"
#include "termlib/status.h"

namespace termlib {

void HANGUP() {
  STATUSNOTICE(lib.msg[kitmessage::hangingUp]);
  if (lib.localMode) return;
  services::COMDTR(0);
  services::TICKDELAY(lib.param[kitparam::hangUpTicks]);
  services::COMDTR(1);
}

void LOSTCARRIER() {
  STATUSNOTICE(lib.msg[kitmessage::carrierLost]);
  services::TICKDELAY(lib.param[kitparam::carrierLostTicks]);
  DOOREXIT();
}

void DOOREXIT() {
  // Values below 0 count as ASCII, as they do for the colour codes.
  if (lib.emulation > 0) SENDDIRECT(lib.ansiReset);
  if (lib.desqview) dosCall(0x2B05);
  if (lib.localMode) {
    placeLocalCursor(1, 1);
    clearLocalScreen();
  } else {
    STATUSNOTICE(lib.msg[kitmessage::returningToBbs]);
  }
  if (lib.portState == 0 || lib.portState == 1) services::COMCLOSE();
  services::exitProgram(0);
}

}  // namespace termlib
