// The output core: every byte to the caller and to the local screen.
#pragma once
#include <cstdint>
#include <string>

namespace termlib {

void SENDTEXT(const std::string& text);    // caller, local screen, status tick
void SENDLINE(const std::string& text);    // text + CR LF, one tick
void SENDDIRECT(const std::string& text);  // caller and local screen, no tick
void SENDREMOTE(const std::string& text);  // caller only, as it is (the bell), even in UTF-8
void SENDBELL();
void LOCALTEXT(const std::string& text);   // local screen only
void NEWLINES(int16_t n);
void BACKSPACES(int16_t n);

// The whole local screen blanked in light grey on black, both cursors at home.
void clearLocalScreen();
// The emulator's cursor to (row, column), from 1, limited to its window; the
// hardware cursor to the very place; the sysop's screen shown.
void placeLocalCursor(int16_t row, int16_t column);

}  // namespace termlib
