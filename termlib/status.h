// The status rows of the local screen and the caller's time limit.
#pragma once
#include <cstdint>
#include <string>

#include "services/services.h"

namespace termlib {

struct Library;

// The caller's clock counts 1,092 ticks to the minute and takes a day as 8
// ticks short of the BIOS counter's own wherever it keeps time across midnight.
constexpr int32_t kTicksPerMinute = 1'092;
constexpr int32_t kClockDayTicks = services::kTicksPerDay - 8;

void STATUSUPDATE(Library& lib, int16_t mode);  // 0 tick, 1 redraw
void CLEARSTATUS(Library& lib);
void STATUSNOTICE(Library& lib, const std::string& text);
[[noreturn]] void TIMEUP(Library& lib);
int16_t MINUTESLEFT(Library& lib);
void PAUSECLOCK(Library& lib);
void RESUMECLOCK(Library& lib);
void SETTIMELEFT(Library& lib, int16_t minutes);

// The minutes left as the status line shows them (while the clock is
// paused, as they were when it stopped). Runs no tick.
int minutesOnStatusLine(Library& lib);

// Ticks since the call's clock started, across midnight.
int32_t elapsedTicks(Library& lib);

// Whether the status tick would end the call for its time now.
bool timeUsedUp(Library& lib);

// The longest a wait sleeps before it looks again, in ticks (an hour).
constexpr int32_t kLongestRest = 65'520;

// Ticks from now (at most kLongestRest) until the status tick next does
// something it did not do at its last run: the minutes on a status line
// that a sysop's terminal shows change, the low-time warning falls due, or
// the time is up. 0 when that is already so.
int32_t ticksToStatusChange(Library& lib);

}  // namespace termlib
