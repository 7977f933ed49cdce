// The output core: every byte to the caller and to the local screen.
#pragma once
#include <cstdint>
#include <string>

namespace termlib {

struct Library;

void SENDTEXT(Library& lib, const std::string& text);    // caller, local screen, status tick
void SENDLINE(Library& lib, const std::string& text);    // text + CR LF, one tick
void SENDDIRECT(Library& lib, const std::string& text);  // caller and local screen, no tick
void SENDREMOTE(const std::string& text);                // caller only, as it is (the bell), even in UTF-8
void SENDBELL(Library& lib);
void LOCALTEXT(Library& lib, const std::string& text);   // local screen only
void NEWLINES(Library& lib, int16_t n);
void BACKSPACES(Library& lib, int16_t n);

// The whole local screen blanked in light grey on black, both cursors at home.
void clearLocalScreen(Library& lib);
// The emulator's cursor to (row, column), from 1, limited to its window; the
// hardware cursor to the very place; the sysop's screen shown.
void placeLocalCursor(Library& lib, int16_t row, int16_t column);

}  // namespace termlib
