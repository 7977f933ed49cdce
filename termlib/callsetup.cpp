/*
 * Sorts an emulation number into three kinds by its low 16 bits.
 */
#include "termlib/callsetup.h"

namespace termlib {

Emulation emulationFromNumber(int32_t number) {
  // 65537 wraps to 1, ANSI; 32768 turns negative, so ASCII.
  const int16_t code = static_cast<int16_t>(number);
  if (code >= 2) return Emulation::avatar;
  return code == 1 ? Emulation::ansi : Emulation::ascii;
}

}  // namespace termlib
