// The sixteen PC text colours: their names, their look on a VGA screen, and
// the attribute on the sysop's terminal, which both programs draw on.
#pragma once
#include <cstdint>
#include <string>

namespace base {

// PC colour order (blue first) against ANSI colour order (red first). The
// order only swaps blue and red, cyan and brown, so it reads the same both ways.
inline constexpr uint8_t kAnsiColourOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// ANSI's colour number 0-7 for the PC colour 0-7.
constexpr int ansiColour(int pcColour) { return kAnsiColourOrder[pcColour & 7]; }
// The PC colour 0-7 for ANSI's colour number 0-7.
constexpr int pcColour(int ansiColour) { return kAnsiColourOrder[ansiColour & 7]; }

// The SGR sequence for a PC attribute: foreground 0-15 (8-15 as the bright
// colours), background 0-7, blink from bit 7. It starts with a reset, so it
// needs nothing from the terminal's pen before it.
std::string attributeCodes(uint8_t attribute);

// The name of colour 0-15: "black", "blue", ... "light red", "yellow", "white".
const char* colourName(int colour);

// Colour 0-15 as a VGA shows it, "#RRGGBB".
const char* colourRgb(int colour);

}  // namespace base
