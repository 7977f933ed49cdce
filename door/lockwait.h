// The wait of a call for the oneliner file's lock while another process holds
// it (a node stopped in the middle of a save, a stuck network lock): short
// slices in the kernel's queue for the lock, and between them a tick through
// the services, which serve the call's attach socket meanwhile, with the
// status tick and the carrier watch, so a hang-up or the time limit ends the
// call as always. Its clock is the call's.
#pragma once
#include <cstdint>

#include "base/recordfile.h"

namespace termlib {
struct Library;
}

namespace door {

class CallLockWait final : public base::LockWait {
 public:
  // For the library's lifetime: from DOORSTART on.
  explicit CallLockWait(termlib::Library& lib) : lib_(lib) {}

  // Ticks counted forward from the first reading, across midnight.
  int64_t nowMs() override;
  void pause() override;
  // Short, as the line and the attach socket wait meanwhile.
  int sliceMs() override { return 10; }

 private:
  termlib::Library& lib_;
  int32_t last_ = -1;
  int64_t ticks_ = 0;
};

}  // namespace door
