// The output core: the caller's copy first, then the local copy, then one
// status tick per text.
#include "termlib/output.h"

#include "services/services.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/shutdown.h"
#include "termlib/status.h"

namespace termlib {

void SENDTEXT(Library& lib, const std::string& text) {
  SENDDIRECT(lib, text);
  // A line that takes bytes slower than the door makes them (or none at all)
  // is waited for here, where the time limit and the carrier watch still run.
  while (services::outputBacklogged()) {
    STATUSUPDATE(lib, 0);
    if (carrierGone(lib)) LOSTCARRIER(lib);
  }
  STATUSUPDATE(lib, 0);
  // A caller gone while the door only sends (a picture, a long screen) ends
  // the call here, not at the next wait for a key.
  if (carrierGone(lib)) LOSTCARRIER(lib);
}

void SENDLINE(Library& lib, const std::string& text) { SENDTEXT(lib, text + lib.lineEnd); }

namespace {

// The hardware cursor follows the emulator's, and the sysop sees the text.
void showLocalText(Library& lib) {
  services::placeCursor(lib.emulator.row(), lib.emulator.column());
  services::showScreen();
}

}  // namespace

void SENDDIRECT(Library& lib, const std::string& text) {
  if (!lib.callerUtf8) {
    services::COMSEND(text);
    LOCALTEXT(lib, text);
    return;
  }
  // The emulator's one pass draws the local copy and makes the caller's:
  // it alone knows which bytes are glyphs and which are controls.
  std::string& copy = lib.utf8Copy;
  copy.clear();
  lib.emulator.emulateTextForUtf8(text, copy);
  services::COMSEND(copy);
  showLocalText(lib);
}

void SENDREMOTE(const std::string& text) { services::COMSEND(text); }

// The local side has no bell handling: only the caller hears it.
void SENDBELL(Library& lib) { SENDREMOTE(lib.bell); }

void LOCALTEXT(Library& lib, const std::string& text) {
  lib.emulator.emulateText(text);
  showLocalText(lib);
}

void NEWLINES(Library& lib, int16_t n) {
  for (int16_t i = 0; i < n; ++i) SENDTEXT(lib, lib.lineEnd);
}

void BACKSPACES(Library& lib, int16_t n) {
  for (int16_t i = 0; i < n; ++i) SENDTEXT(lib, lib.destructiveBackspace);
}

void clearLocalScreen(Library& lib) {
  services::scrollWindow(services::Scroll::Up, 0, 7, 1, 1, services::kRows, services::kColumns);
  placeLocalCursor(lib, 1, 1);
}

void placeLocalCursor(Library& lib, int16_t row, int16_t column) {
  lib.emulator.moveCursor(row, column);
  services::placeCursor(row, column);
  services::showScreen();
}

}  // namespace termlib
