// The status rows of the local screen and the caller's time limit.
#pragma once
#include <cstdint>
#include <string>

namespace termlib {

void STATUSUPDATE(int16_t mode);   // 0 tick, 1 redraw
void CLEARSTATUS();
void STATUSNOTICE(const std::string& text);
[[noreturn]] void TIMEUP();
int16_t MINUTESLEFT();
void PAUSECLOCK();
void RESUMECLOCK();
void SETTIMELEFT(int16_t minutes);

// Ticks since the call's clock started, across midnight.
int32_t ELAPSEDTICKS();

}  // namespace termlib
