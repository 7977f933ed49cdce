#include "services/linux_clock.h"

#include <ctime>

namespace services::linuxmachine {

namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;

// The wall clock now, as nanoseconds since local midnight, and the calendar fields.
int64_t sinceMidnight(std::tm* fields = nullptr) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  if (fields) *fields = local;
  const int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return seconds * kNanosPerSecond + now.tv_nsec;
}

int64_t monotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

// The time of day `elapsed` nanoseconds after a start at `start`, both since
// local midnight: the day wraps every 24 hours of elapsed time.
int64_t dayAfter(int64_t start, int64_t elapsed) { return (start + elapsed) % kNanosPerDay; }

// Nanoseconds at which the tick count reaches `tick`.
int64_t nanosOfTick(int64_t tick) {
  return static_cast<int64_t>((static_cast<__int128>(tick) * 65536 * kNanosPerSecond + 1193179) / 1193180);
}

}  // namespace

TickClock::TickClock() : sinceMidnight_(0), monotonic_(monotonicNanos()) { sinceMidnight_ = sinceMidnight(); }

// The start's time of day, moved on by the monotonic clock.
int64_t TickClock::nanosOfDay() const { return dayAfter(sinceMidnight_, monotonicNanos() - monotonic_); }

int32_t ticksAt(int64_t nanos) {
  // In microseconds the product stays within 64 bits, and the division by a
  // constant is a multiplication: the door reads the count after every text.
  const int64_t ticks = nanos / 1000 * 1193180 / (int64_t{65536} * 1'000'000);
  return ticks >= kTicksPerDay ? kTicksPerDay - 1 : static_cast<int32_t>(ticks);
}

int32_t ticksAfter(int64_t startSinceMidnight, int64_t elapsed) {
  return ticksAt(dayAfter(startSinceMidnight, elapsed));
}

int32_t TickClock::ticks() const { return ticksAt(nanosOfDay()); }

int64_t TickClock::msToNextTick() const { return msToTick(1); }

int64_t TickClock::msToTick(int32_t ticks) const {
  const int64_t nanos = nanosOfDay();
  const int64_t target = static_cast<int64_t>(ticksAt(nanos)) + (ticks < 1 ? 1 : ticks);
  const int64_t at = target < kTicksPerDay ? nanosOfTick(target) : kNanosPerDay;
  const int64_t ms = (at - nanos + 999'999) / 1'000'000;
  return ms < 1 ? 1 : ms;
}

int64_t monotonicMs() { return monotonicNanos() / 1'000'000; }

int64_t coarseMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

DateTime localDateTime() {
  std::tm t{};
  const int64_t nanos = sinceMidnight(&t);
  DateTime d;
  d.year = t.tm_year + 1900;
  d.month = t.tm_mon + 1;
  d.day = t.tm_mday;
  d.hour = t.tm_hour;
  d.minute = t.tm_min;
  d.second = t.tm_sec;
  d.hundredths = static_cast<int>((nanos % kNanosPerSecond) / 10'000'000);
  return d;
}

}  // namespace services::linuxmachine
