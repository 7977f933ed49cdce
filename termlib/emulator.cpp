// Local screen emulator (being filled in): plain text only for now.
#include "termlib/emulator.h"

#include "services/services.h"
#include "termlib/state.h"

namespace termlib {

Emulator emu;

void EMULATORINIT() {
  emu = Emulator{};
  const int16_t rows = lib.param[6];
  emu.bottom = rows < 1 || rows > 25 ? 25 : rows;
}

void EMULATECHAR(uint8_t code) {
  uint8_t* cell = services::VIDEOMEMORY() + (emu.row - 1) * 160 + (emu.column - 1) * 2;
  cell[0] = code;
  cell[1] = emu.attribute;
  if (++emu.column > emu.right) {
    emu.column = emu.left;
    if (emu.row < emu.bottom) ++emu.row;
  }
}

}  // namespace termlib
