// Time on Linux: the BIOS tick count since local midnight, a monotonic
// millisecond clock for waits, and the local date and time.
#pragma once
#include <cstdint>

#include "services/services.h"

namespace services::linuxmachine {

constexpr int32_t kTicksPerDay = 1'573'040;  // the BIOS count wraps here

// Ticks since local midnight at 1193180/65536 per second.
int32_t tickCount();
// The tick count for a time of day in nanoseconds since local midnight.
int32_t ticksAt(int64_t nanosSinceMidnight);
// Milliseconds until the tick count changes next (at least 1).
int64_t msToNextTick();
int64_t monotonicMs();
DateTime localDateTime();

}  // namespace services::linuxmachine
