// Time on Linux: the BIOS tick count since local midnight, a monotonic
// millisecond clock for waits, and the local date and time.
#pragma once
#include <cstdint>

#include "services/services.h"

namespace services::linuxmachine {

constexpr int64_t kNanosPerDay = 86'400'000'000'000;

// The tick count starts from the time of day when the door started and
// advances with the monotonic clock alone, so a step of the wall clock (set
// by hand, by NTP, or a change to or from daylight-saving time) never moves
// a call's time. The origin is taken now (the machine does so as the door
// starts, else the first reading takes it).
void startClock();
// Ticks since local midnight at 1193180/65536 per second, from the origin.
int32_t tickCount();
// The tick count for a time of day in nanoseconds since local midnight.
int32_t ticksAt(int64_t nanosSinceMidnight);
// The tick count `elapsed` nanoseconds after a start at `startSinceMidnight`:
// the day wraps every 24 hours of elapsed time, as the count did at midnight.
int32_t ticksAfter(int64_t startSinceMidnight, int64_t elapsed);
// Milliseconds until the tick count changes next (at least 1).
int64_t msToNextTick();
int64_t monotonicMs();
// The monotonic clock to the last few milliseconds, for what is only done
// now and then while the door is busy: much cheaper to read.
int64_t coarseMs();
DateTime localDateTime();

}  // namespace services::linuxmachine
