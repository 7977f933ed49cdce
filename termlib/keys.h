// Keys from the sysop's keyboard and the caller's line, the idle wait with its
// inactivity timer, and the sysop's hot keys.
#pragma once
#include <cstdint>
#include <string>

namespace termlib {

struct Library;

std::string GETKEY(Library& lib);  // "" none, one byte, or NUL + scan code
std::string WAITKEY(Library& lib);
int16_t IDLEWAIT(Library& lib);
int16_t KEYREADY(Library& lib);
void HOTKEYPOLL(Library& lib);
void RESETIDLE(Library& lib);
int16_t FIRSTCODE(const std::string& text);

// The wait of a loop that polls GETKEY: gives the time slice back until a
// key comes or the status tick or the caller's key reader has something to
// do by itself, so a caller who sits there costs no wake-ups.
void releaseUntilDue(Library& lib);

// Whether the carrier is watched (the set-up's watchCarrier) and gone.
bool carrierGone(Library& lib);

// One key from the sysop's keyboard without waiting, in the form GETKEY gives
// it; the chat reads the sysop's side with it too.
std::string readLocalKey();

}  // namespace termlib
