#include "door/lockwait.h"

#include <cstdint>

#include "services/services.h"
#include "termlib/keys.h"
#include "termlib/shutdown.h"
#include "termlib/status.h"

namespace door {

namespace {

class CallLockWait final : public base::LockWait {
 public:
  // Ticks counted forward from the first reading, across midnight.
  int64_t nowMs() override {
    const int32_t now = services::TICKCOUNT();
    if (last_ < 0) last_ = now;
    int32_t step = now - last_;
    if (step < 0) step += termlib::kClockDayTicks;
    last_ = now;
    ticks_ += step;
    return ticks_ * 10'000 / 182;
  }
  void pause() override {
    termlib::STATUSUPDATE(0);  // the time limit
    if (termlib::carrierGone()) termlib::LOSTCARRIER();
    services::TICKDELAY(1);
  }
  // Short, as the line and the attach socket wait meanwhile.
  int sliceMs() override { return 10; }

 private:
  int32_t last_ = -1;
  int64_t ticks_ = 0;
};

}  // namespace

base::LockWait& callLockWait() {
  static CallLockWait wait;
  return wait;
}

}  // namespace door
