/*
 * Clocks and paces a lock wait while the call's own checks keep running.
 */
#include "door/lockwait.h"

#include "services/services.h"
#include "termlib/keys.h"
#include "termlib/shutdown.h"
#include "termlib/status.h"

namespace door {

int64_t CallLockWait::nowMs() {
  const int32_t now = services::TICKCOUNT();
  if (last_ < 0) last_ = now;
  int32_t step = now - last_;
  if (step < 0) step += termlib::kClockDayTicks;
  last_ = now;
  ticks_ += step;
  // Converting the running total, not each step, keeps rounding from adding up: 182 ticks give
  // exactly 10000 ms.
  return ticks_ * 10'000 / 182;
}

void CallLockWait::pause() {
  termlib::STATUSUPDATE(lib_, 0);  // the time limit
  if (termlib::carrierGone(lib_)) termlib::LOSTCARRIER(lib_);
  services::TICKDELAY(1);
}

}  // namespace door
