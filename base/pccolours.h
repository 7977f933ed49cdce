// The sixteen PC text colours: their names, their look on a VGA screen, and
// the attribute on the sysop's terminal, which both programs draw on.
#pragma once
#include <cstdint>
#include <string>

namespace base {

// The SGR sequence for a PC attribute: foreground 0-15 (8-15 as the bright
// colours), background 0-7, blink from bit 7. It starts with a reset, so it
// needs nothing from the terminal's pen before it.
std::string attributeCodes(uint8_t attribute);

// ANSI's colour number 0-7 (red first) for the PC colour 0-7 (blue first).
int ansiColour(int pcColour);

// The name of colour 0-15: "black", "blue", ... "light red", "yellow", "white".
const char* colourName(int colour);

// Colour 0-15 as a VGA shows it, "#RRGGBB".
const char* colourRgb(int colour);

}  // namespace base
