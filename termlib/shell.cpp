// The sysop's command shell (Alt-J). It runs from inside the hot-key poll and
// returns to where it was.
#include "termlib/shell.h"

#include "services/services.h"
#include "termlib/keys.h"
#include "termlib/shutdown.h"
#include "termlib/output.h"
#include "termlib/state.h"
#include "termlib/status.h"

namespace termlib {

namespace {

bool callEnds() { return carrierGone() || timeUsedUp(); }

}  // namespace

void sysopShell() {
  // Without a sysop terminal there is no shell to run, and the caller is not
  // told of one.
  if (!services::hasSysopTerminal()) return;
  lib.shellActive = true;
  SENDLINE(lib.lineEnd + lib.setup.shellNotice);

  clearLocalScreen();
  LOCALTEXT(lib.lineEnd + lib.setup.shellHeading);
  placeLocalCursor(lib.setup.shellRow, 1);

  // The caller's bytes keep arriving into the receive buffer; the clock runs
  // on. A hang-up or the time used up ends the call at once: the shell of a
  // lent terminal is the sysop's and runs on without the call.
  services::runShell(callEnds);
  if (carrierGone()) LOSTCARRIER();

  STATUSUPDATE(1);
  STATUSUPDATE(0);
  placeLocalCursor(1, 1);
  SENDLINE(lib.lineEnd + lib.setup.shellReturned + lib.lineEnd);
  lib.shellActive = false;
}

}  // namespace termlib
