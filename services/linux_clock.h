// Time on Linux: the BIOS tick count since local midnight, a monotonic
// millisecond clock for waits, and the local date and time.
#pragma once
#include <cstdint>

#include "services/services.h"

namespace services::linuxmachine {

constexpr int64_t kNanosPerDay = 86'400'000'000'000;

// The BIOS tick count of a run. It starts from the time of day when it is
// made (the machine's, as the door starts) and advances with the monotonic
// clock alone, so a step of the wall clock (set by hand, by NTP, or a change
// to or from daylight-saving time) never moves a call's time.
class TickClock {
 public:
  TickClock();
  // Ticks since local midnight at 1193180/65536 per second.
  int32_t ticks() const;
  // Milliseconds until the tick count changes next (at least 1).
  int64_t msToNextTick() const;
  // Milliseconds until the count has moved on `ticks` (at least 1) from now,
  // or until midnight when that comes first: the count starts again there.
  int64_t msToTick(int32_t ticks) const;

 private:
  int64_t nanosOfDay() const;  // the time of day the count stands for
  int64_t sinceMidnight_;      // nanoseconds since local midnight at the start
  int64_t monotonic_;          // nanoseconds of CLOCK_MONOTONIC then
};

// The tick count for a time of day in nanoseconds since local midnight.
int32_t ticksAt(int64_t nanosSinceMidnight);
// The tick count `elapsed` nanoseconds after a start at `startSinceMidnight`:
// the day wraps every 24 hours of elapsed time, as the count did at midnight.
int32_t ticksAfter(int64_t startSinceMidnight, int64_t elapsed);
int64_t monotonicMs();
// The monotonic clock to the last few milliseconds, for what is only done
// now and then while the door is busy: much cheaper to read.
int64_t coarseMs();
DateTime localDateTime();

}  // namespace services::linuxmachine
