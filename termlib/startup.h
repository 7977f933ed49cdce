// Library start-up and every way the call ends.
#pragma once
#include <cstdint>

#include "termlib/state.h"

namespace termlib {

void DOORSTART(const KitMessages& messages, const KitParams& params, int16_t& portMode,
               int16_t& flowControl, int16_t& irq);
void STARTCLOCK();
void HANGUP();
[[noreturn]] void LOSTCARRIER();
[[noreturn]] void DOOREXIT();
int16_t DOSDCPROBE();


}  // namespace termlib
