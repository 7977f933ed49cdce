// The BIOS tick count of the Linux machine: 1193180/65536 ticks a second
// since local midnight, wrapping there as the PC's count does.
#include <gtest/gtest.h>

#include "services/linux_clock.h"

namespace {

using services::kTicksPerDay;
using services::linuxmachine::TickClock;
using services::linuxmachine::ticksAfter;
using services::linuxmachine::ticksAt;

constexpr int64_t kSecond = 1'000'000'000;

TEST(LinuxTicks, CountFromMidnightAtThePcRate) {
  struct Case {
    int64_t nanos;
    int32_t ticks;
  };
  const Case cases[] = {
      {0, 0},
      {54'925'000, 0},                 // just before the first tick
      {54'926'000, 1},                 // 65536/1193180 s is 54.9254 ms
      {kSecond, 18},
      {3600 * kSecond, 65543},         // an hour
      {12 * 3600 * kSecond, 786520},   // noon: half the day
      {86400 * kSecond - 1, kTicksPerDay - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ticksAt(c.nanos), c.ticks) << c.nanos;
}

// The count goes on from the time of day the door started, by the elapsed
// time of the monotonic clock alone: no reading of the wall clock can move it.
TEST(LinuxTicks, CountGoesOnFromTheStartByTheElapsedTimeAndWrapsAfterADay) {
  constexpr int64_t kHour = 3600 * kSecond;
  struct Case {
    int64_t start, elapsed;
    int32_t ticks;
  };
  const Case cases[] = {
      {10 * kHour, 0, 655'433},
      {10 * kHour, kSecond, 655'451},
      {10 * kHour, 2 * kHour, 786'520},              // noon, however the wall clock was set meanwhile
      {23 * kHour, kHour - 1, kTicksPerDay - 1},     // the last moment of the day
      {23 * kHour, kHour, 0},                        // midnight: the count starts again
      {23 * kHour, 2 * kHour, 65'543},
      {10 * kHour, 24 * kHour, 655'433},             // a whole day later: the same count
  };
  for (const Case& c : cases) EXPECT_EQ(ticksAfter(c.start, c.elapsed), c.ticks) << c.start << " + " << c.elapsed;
}

TEST(LinuxTicks, DayHasTheBiosCountAndTheNextTickIsNeverNow) {
  EXPECT_EQ(kTicksPerDay, 0x1800B0);
  const int64_t ms = TickClock().msToNextTick();
  EXPECT_GE(ms, 1);
  EXPECT_LE(ms, 56);
}

// A wait for several ticks is one sleep of their length (a tick is 54.9 ms),
// from the next change on; never past midnight, where the count starts again.
TEST(LinuxTicks, AWaitForTicksLastsThemFromNow) {
  for (const int32_t ticks : {1, 18, 1'092, 65'520}) {
    SCOPED_TRACE(ticks);
    const TickClock clock;
    const int64_t ms = clock.msToTick(ticks);
    const int64_t untilMidnight = 86'400'000 - (static_cast<int64_t>(clock.ticks()) * 65'536'000 / 1'193'180);
    EXPECT_GE(ms, 1);
    EXPECT_LE(ms, static_cast<int64_t>(ticks * 54.93) + 2);
    if (untilMidnight > ticks * 55 + 60) {
      EXPECT_GE(ms, static_cast<int64_t>((ticks - 1) * 54.92));
    }
  }
}

}  // namespace
