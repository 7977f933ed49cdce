// The sysop's command shell (Alt-J). It runs from inside the hot-key poll and
// returns to where it was.
#include "termlib/shell.h"

#include "services/services.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/shutdown.h"
#include "termlib/status.h"

namespace termlib {

namespace {

bool callEnds(Library& lib) { return carrierGone(lib) || timeUsedUp(lib); }

}  // namespace

void sysopShell(Library& lib) {
  // Without a sysop terminal there is no shell to run, and the caller is not
  // told of one.
  if (!services::hasSysopTerminal()) return;
  lib.shellActive = true;
  SENDLINE(lib, lib.lineEnd + lib.setup.shellNotice);

  clearLocalScreen(lib);
  LOCALTEXT(lib, lib.lineEnd + lib.setup.shellHeading);
  placeLocalCursor(lib, lib.setup.shellRow, 1);

  // The caller's bytes keep arriving into the receive buffer; the clock runs
  // on. A hang-up or the time used up ends the call at once: the shell of a
  // lent terminal is the sysop's and runs on without the call.
  services::runShell([&lib] { return callEnds(lib); });
  if (carrierGone(lib)) LOSTCARRIER(lib);

  STATUSUPDATE(lib, 1);
  STATUSUPDATE(lib, 0);
  placeLocalCursor(lib, 1, 1);
  SENDLINE(lib, lib.lineEnd + lib.setup.shellReturned + lib.lineEnd);
  lib.shellActive = false;
}

}  // namespace termlib
