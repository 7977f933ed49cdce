// The local screen emulator: ANSI (as the PC console driver reads it), AVATAR/0
// and AVATAR/0+ drawn into the 80x25 video buffer inside the text window.
#pragma once
#include <cstdint>

namespace termlib {

struct Emulator {
  int16_t top = 1, left = 1, bottom = 25, right = 80;  // the text window
  int16_t row = 1, column = 1;                         // cursor, from 1
  int16_t savedRow = 1, savedColumn = 1;
  uint8_t attribute = 7;   // the current attribute, shared with COLORCODE
  // Parser state lives here too (see emulator.cpp).
};

extern Emulator emu;

void EMULATORINIT();
void EMULATECHAR(uint8_t code);

}  // namespace termlib
