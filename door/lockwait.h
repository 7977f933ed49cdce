// The wait of a call for the oneliner file's lock while another process holds
// it (a node stopped in the middle of a save, a stuck network lock): short
// slices in the kernel's queue for the lock, and between them a tick through
// the services, which serve the call's attach socket meanwhile, with the
// status tick and the carrier watch, so a hang-up or the time limit ends the
// call as always. Its clock is the call's.
#pragma once
#include "base/recordfile.h"

namespace door {

// For the library's lifetime: from DOORSTART on.
base::LockWait& callLockWait();

}  // namespace door
