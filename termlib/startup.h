// Library start-up, and the DOS call it and the endings share.
#pragma once
#include <cstdint>

#include "services/services.h"
#include "termlib/state.h"

namespace termlib {

void DOORSTART(const KitMessages& messages, const KitParams& params, int16_t& portMode,
               int16_t& flowControl, int16_t& irq);
void STARTCLOCK();
int16_t DOSDCPROBE();

// A DOS call (INT 21h) with these registers; what it answered.
services::Registers dosCall(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0);

}  // namespace termlib
