// Colour and cursor codes for the caller's emulation (ASCII, ANSI, AVATAR).
#pragma once
#include <cstdint>
#include <string>

namespace termlib {

struct Library;

std::string COLORCODE(Library& lib, int16_t foreground, int16_t background);
void SETCOLOR(Library& lib, int16_t foreground, int16_t background);
void CURSORTO(Library& lib, int16_t row, int16_t column);
void CLEARSCREEN(Library& lib);
std::string CENTERTEXT(Library& lib, const std::string& text);

}  // namespace termlib
