// Library start-up from the door's call set-up.
#pragma once

#include "termlib/callsetup.h"

namespace termlib {

struct Library;

// Takes a copy of the set-up, opens the caller's line (none in local mode),
// starts the caller's clock and draws the first screen.
void DOORSTART(Library& lib, const CallSetup& setup);
void STARTCLOCK(Library& lib);

}  // namespace termlib
