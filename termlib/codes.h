// Colour and cursor codes for the caller's emulation (ASCII, ANSI, AVATAR).
#pragma once
#include <cstdint>
#include <string>

namespace termlib {

std::string COLORCODE(int16_t foreground, int16_t background);
void SETCOLOR(int16_t foreground, int16_t background);
void CURSORTO(int16_t row, int16_t column);
void CLEARSCREEN();
std::string CENTERTEXT(const std::string& text);

}  // namespace termlib
